#include "CommandHostDouble.h"
#include "ViewTestSupport.h"

#include <AngleDimCmd.h>
#include <DistanceDimCmd.h>
#include <SnapToNearestVertex.h>
#include <TextDimCmd.h>

#include <AniActionDim.h>
#include <CSphereNode.h>
#include <DistDimensionNode.h>
#include <PathSymbol.h>

#include <vgx/CCommandManager.h>

namespace {

// A slab whose top face lies at z = 0 with corners (0, 0), (1000, 0),
// (1000, 300) and (0, 300), seen from above or from the side.
class DimensionTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        view->resize(600, 600);
        QTest::qWait(20);
        addElement(1, {0, 0, -100}, {1000, 300, 0});
        host.reset(new CommandHostDouble(view));
        doc->addObserver(host.get());
        topView();
    }
    void TearDown() override
    {
        doc->removeObserver(host.get());
        ViewTest::TearDown();
    }
    void topView()
    {
        camera()->LookAt({700, 300, 3000}, {700, 300, 0}, {0, 1, 0});
        camera()->SetNearFar(10, 100000);
        view->sceneViewer()->SetDirty();
    }
    template <typename Command>
    Command *start(const char *name, int mode = 0)
    {
        EXPECT_TRUE(view->executeCommand(QString::fromLatin1(name), host->context(), mode));
        return dynamic_cast<Command *>(view->commandManager()->GetActiveCommand());
    }
    // Registered dimension actions of the kind.
    std::vector<AniActionDim *> dimensions(int kind)
    {
        std::vector<AniActionDim *> out;
        for (AniAction *a : doc->allActions())
            if (auto *d = dynamic_cast<AniActionDim *>(a); d && d->aniType() == kind)
                out.push_back(d);
        return out;
    }
    // A pixel just inside the top face near one of its corners.
    QPoint near(float x, float y, int inset = 3)
    {
        const QPoint p = at({x, y, 0});
        return p + QPoint(x > 500 ? -inset : inset, y > 150 ? inset : -inset);
    }
    // The pixel nearest to the point's projection moved by (dx, dy): within
    // 0.71 pixels of the exact offset.
    QPoint pixel(vgx::CVec3f p, float dx, float dy)
    {
        const vgx::CVec3f s = view->sceneViewer()->WorldToScreen(p);
        const qreal r = view->devicePixelRatioF();
        return QPoint(qRound(s.x / r + dx), qRound(s.y / r + dy));
    }
    std::unique_ptr<CommandHostDouble> host;
};

void expectPoint(const vgx::CVec3f &p, const vgx::CVec3f &q, float tol = 0.5f)
{
    EXPECT_NEAR(p.x, q.x, tol);
    EXPECT_NEAR(p.y, q.y, tol);
    EXPECT_NEAR(p.z, q.z, tol);
}

} // namespace

TEST_F(DimensionTest, DistanceFromFirstClickToTheActionAndItsUndo)
{
    doc->applyAt(1200, false);
    auto *cmd = start<DistanceDimCmd>("DistanceDimCmd");
    ASSERT_NE(cmd, nullptr);
    // Clicks a few pixels off the corners snap to them.
    click(near(0, 0));
    EXPECT_EQ(cmd->step(), 1);
    expectPoint(cmd->firstPoint(), {0, 0, 0}, 1e-3f);
    ASSERT_NE(cmd->snapMarker(), nullptr);
    click(near(1000, 300));
    EXPECT_EQ(cmd->step(), 2);
    expectPoint(cmd->secondPoint(), {1000, 300, 0}, 1e-3f);

    // Ground point dx = 500, dy = 100 from the second point: offset along x
    // in red, the label measures y.
    moveTo(at({1500, 400, 0}));
    expectPoint(cmd->offset(), {500, 0, 0}, 15);
    ASSERT_NE(cmd->preview(), nullptr);
    EXPECT_TRUE(cmd->preview()->content().startsWith(QStringLiteral("300"))) << cmd->preview()->content().toStdString();
    // dx = 200, dy = 500: along y in green, the label measures x.
    moveTo(at({1200, 800, 0}));
    expectPoint(cmd->offset(), {0, 500, 0}, 15);
    EXPECT_TRUE(cmd->preview()->content().startsWith(QStringLiteral("1000")));

    host->calls.clear();
    click(at({1200, 800, 0}));
    EXPECT_EQ(cmd->step(), 3);
    const std::vector<AniActionDim *> made = dimensions(28);
    ASSERT_EQ(made.size(), 1u);
    AniActionDim *dim = made.front();
    EXPECT_EQ(dim->name(), QStringLiteral("<新动作>"));
    EXPECT_EQ(dim->startTime(), 1200u);
    EXPECT_EQ(dim->endTime(), 6200u);
    ASSERT_EQ(dim->points().size(), 3u);
    expectPoint(dim->points()[2], {0, 500, 0}, 15);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"block", "select " + std::to_string(dim->id()) + " 1", "unblock",
                                                      "panel"}));
    // The command stays until it is ended; Esc brings "AniSelect" back.
    EXPECT_EQ(activeName(), L"DistanceDimCmd");
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_TRUE(doc->undo());
    EXPECT_TRUE(dimensions(28).empty());
}

TEST_F(DimensionTest, DistanceSideViewGivesAVerticalOffsetInBlue)
{
    auto *cmd = start<DistanceDimCmd>("DistanceDimCmd");
    click(near(0, 0));
    click(near(1000, 0));
    ASSERT_EQ(cmd->step(), 2);
    // From the front and a little above, the mouse straight above the
    // second point on the screen.
    camera()->LookAt({600, -4000, 800}, {600, 0, 0}, {0, 0, 1});
    camera()->SetNearFar(10, 100000);
    view->sceneViewer()->SetDirty();
    moveTo(at({1000, 0, 400}));
    EXPECT_NEAR(cmd->offset().x, 0, 1e-3);
    EXPECT_NEAR(cmd->offset().y, 0, 1e-3);
    EXPECT_NEAR(cmd->offset().z, 400, 20);
    ASSERT_NE(cmd->guide(), nullptr);
    EXPECT_EQ(cmd->guide()->PointCount(), 2);
}

TEST_F(DimensionTest, DistanceAlongTheMeasuredLineTakesTheOtherAxis)
{
    auto *cmd = start<DistanceDimCmd>("DistanceDimCmd");
    click(near(0, 0));
    click(near(1000, 0));
    moveTo(at({1500, 100, 0}));
    expectPoint(cmd->offset(), {0, 500, 0}, 15);
    EXPECT_TRUE(cmd->preview()->content().startsWith(QStringLiteral("1000")));
}

TEST_F(DimensionTest, AngleOfLegsAlongXAndY)
{
    auto *cmd = start<AngleDimCmd>("AngleDimCmd");
    // Pixels inside the top face one pixel off a corner (squared distance
    // at most 2 x 1.71^2 < 10) snap to it.
    click(pixel({1000, 0, 0}, -1, -1));
    EXPECT_EQ(cmd->step(), 1);
    expectPoint(cmd->firstPoint(), {1000, 0, 0}, 1e-3f);
    // Snapped onto the first point again: less than 10 units away, ignored.
    click(pixel({1000, 0, 0}, -1, -1));
    EXPECT_EQ(cmd->step(), 1);
    click(pixel({0, 0, 0}, 1, -1));
    EXPECT_EQ(cmd->step(), 2);
    expectPoint(cmd->secondPoint(), {0, 0, 0}, 1e-3f);
    // Snapped onto the vertex: less than sqrt(10) units away, ignored.
    click(pixel({0, 0, 0}, 1, -1));
    EXPECT_EQ(cmd->step(), 2);
    click(pixel({0, 300, 0}, 1, 1));
    EXPECT_EQ(cmd->step(), 3);
    const std::vector<AniActionDim *> made = dimensions(29);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front()->content(), QStringLiteral("90.00°"));
    expectPoint(made.front()->points()[2], {0, 300, 0}, 1e-3f);
    // Once the angle is made the command takes no more points.
    click(pixel({1000, 300, 0}, -1, 1));
    EXPECT_EQ(cmd->step(), 3);
    EXPECT_EQ(dimensions(29).size(), 1u);
}

TEST_F(DimensionTest, AngleSnapsOnlyWithinAboutThreePixels)
{
    // Squared pixel distance below 10 snaps: (1.71^2 + 1.71^2) does, a pixel
    // at least 3.29 across and 1.29 down (12.5) does not; beside the slab
    // nothing is picked, so nothing snaps.
    struct Case
    {
        float dx, dy;
        bool snaps;
    };
    const Case cases[] = {{1, -1, true}, {-1, -1, false}, {4, -2, false}, {6, -2, false}};
    for (const Case &c : cases) {
        auto *cmd = start<AngleDimCmd>("AngleDimCmd");
        moveTo(pixel({0, 0, 0}, c.dx, c.dy));
        const bool shown = cmd->snapMarker() && cmd->snapMarker()->IsVisible();
        EXPECT_EQ(shown, c.snaps) << c.dx << "," << c.dy;
        key(Qt::Key_Escape);
    }
}

TEST_F(DimensionTest, TextLabelFromTheArrowPointToTheLabel)
{
    auto *cmd = start<TextDimCmd>("TextDimCmd");
    click(near(1000, 300, 5));
    EXPECT_EQ(cmd->step(), 1);
    expectPoint(cmd->firstPoint(), {1000, 300, 0}, 1e-3f);
    click(at({1000, 300, 0}) + QPoint(60, -40));
    EXPECT_EQ(cmd->step(), 2);
    const std::vector<AniActionDim *> made = dimensions(30);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front()->content(), QStringLiteral("标注内容"));
    ASSERT_EQ(made.front()->points().size(), 3u);
    expectPoint(made.front()->points()[2], {0, 0, 0}, 0);
    EXPECT_GE((made.front()->points()[1] - made.front()->points()[0]).Length(), 20.0f);
}

TEST_F(DimensionTest, AdjustModeReplacesThePointsInOneStep)
{
    auto *dim = new AniActionDim(0, 5000, QStringLiteral("300mm"),
                                 {vgx::CVec3f(0, 0, 0), vgx::CVec3f(1000, 300, 0), vgx::CVec3f(500, 0, 0)});
    dim->setAniType(AniKindDistanceDim);
    doc->addAction(dim, true);
    host->current = dim;
    const int steps = doc->undoStepCount();
    auto *cmd = start<DistanceDimCmd>("DistanceDimCmd", 1);
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->isAdjusting());
    EXPECT_EQ(cmd->step(), 2);
    click(at({1200, 800, 0}));
    EXPECT_EQ(dimensions(28).size(), 1u); // no new action
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    expectPoint(dim->points()[2], {0, 500, 0}, 15);
    host->current = nullptr;
}

TEST_F(DimensionTest, EscOrRightButtonAtAnyStepEndsWithoutAnAction)
{
    for (int clicks = 0; clicks < 3; ++clicks)
        for (bool right : {false, true}) {
            start<DistanceDimCmd>("DistanceDimCmd");
            const QPoint points[] = {near(0, 0), near(1000, 300), at({1300, 700, 0})};
            for (int i = 0; i < clicks; ++i)
                click(points[i]);
            if (right)
                click(QPoint(10, 10), Qt::NoModifier, Qt::RightButton);
            else
                key(Qt::Key_Escape);
            EXPECT_EQ(activeName(), L"AniSelect") << clicks << right;
        }
    EXPECT_TRUE(dimensions(28).empty());
    // The preview, the guide and the snap marker left the scene with it.
    for (int i = 0; i < view->sceneViewer()->Scene()->GetRootNode()->NumChildren(); ++i) {
        vgx::CSceneNode *n = view->sceneViewer()->Scene()->GetRootNode()->GetChild(i);
        EXPECT_EQ(dynamic_cast<CSphereNode *>(n), nullptr);
        EXPECT_EQ(dynamic_cast<PathSymbol *>(n), nullptr);
    }
}

TEST_F(DimensionTest, SnapReachesAVertex21PixelsAwayButNot22)
{
    auto *cmd = start<TextDimCmd>("TextDimCmd");
    const QPoint corner = at({0, 0, 0});
    // Inside the top face, along its lower edge.
    moveTo(corner + QPoint(21, -1));
    ASSERT_NE(cmd->snapMarker(), nullptr);
    EXPECT_TRUE(cmd->snapMarker()->IsVisible());
    moveTo(corner + QPoint(23, -1));
    EXPECT_FALSE(cmd->snapMarker()->IsVisible());
}

TEST(SnapToNearestVertex, TransformedNodesAndEqualDistances)
{
    vgx::CRefPtr<vgx::CVisualNode> node = elementBox(1, {0, 0, 0}, {1, 1, 1});
    vgx::CVec3f p(0.9f, 0.1f, 0.05f);
    ASSERT_TRUE(snapToNearestVertex(node.get(), p));
    EXPECT_EQ(p, vgx::CVec3f(1, 0, 0));
    node->SetTransform(vgx::CMatrix4f::Translation({10, 0, 0}));
    p = {10.9f, 0.1f, 0.05f};
    ASSERT_TRUE(snapToNearestVertex(node.get(), p));
    EXPECT_EQ(p, vgx::CVec3f(11, 0, 0));
    vgx::CRefPtr<vgx::CVisualNode> empty(new vgx::CVisualNode);
    p = {1, 2, 3};
    EXPECT_FALSE(snapToNearestVertex(empty.get(), p));
    EXPECT_EQ(p, vgx::CVec3f(1, 2, 3));
}
