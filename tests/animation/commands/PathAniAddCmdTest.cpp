/*
 * Draws a path over the view by clicking and checks the transform action it becomes. The fixture
 * selects one animated element and then notes the counts of actions and undo steps; each test
 * starts the command, adds or removes points, and most end it by finishing or with Esc before
 * comparing against those counts. Menu items are driven by emitting their toggled signal, so no
 * menu has to open.
 */
#include "EditCommandTestSupport.h"

#include <PathAniAddCmd.h>

#include <AniActionTransfrom.h>
#include <PathSymbol.h>

#include <QAction>

namespace {

class PathPointTest : public EditCommandTest
{
protected:
    void SetUp() override
    {
        EditCommandTest::SetUp();
        // Looking down on the scene, so clicks meet horizontal planes.
        camera()->LookAt({0, -15, 15}, {0, 0, 0}, {0, 0, 1});
        element = addAnimatedElement(0, {2, -1, 1}, {4, 1, 3});
        // Has to precede the command, whose first point is the centre of the selected elements.
        view->selectionSet().addNode(CSceneNodePtr(element));
        // Counted after the element was added, so that added() does not take the fixture's own
        // actions for a new path.
        actionsBefore = int(doc->allActions().size());
        steps = doc->undoStepCount();
    }
    PathAniAddCmd *startPath() { return start<PathAniAddCmd>("PathAniAddCmd"); }
    // Returns the last action if the list has grown since the count was taken, and null if it has
    // not or if that action is no transform.
    AniActionTransfrom *added() const
    {
        const auto all = doc->allActions();
        return all.size() > size_t(actionsBefore) ? dynamic_cast<AniActionTransfrom *>(all.back()) : nullptr;
    }

    // The middle of the box given in SetUp, (2, -1, 1) to (4, 1, 3); the two have to change
    // together.
    const vgx::CVec3f centre{3, 0, 2};
    vgx::CVisualNode *element = nullptr;
    int actionsBefore = 0;
    int steps = 0;
};

} // namespace

TEST_F(PathPointTest, ClickedPointsBecomeKeysTwoSecondsApartInTheFirstPointsPlane)
{
    // The second start time shows that the keys count from the document's current time and not
    // from zero.
    for (const uint32_t t0 : {0u, 1000u}) {
        SCOPED_TRACE(t0);
        doc->applyAt(t0);
        actionsBefore = int(doc->allActions().size());
        steps = doc->undoStepCount();
        PathAniAddCmd *cmd = startPath();
        ASSERT_NE(cmd, nullptr);
        EXPECT_FALSE(page->editorsEnabled);
        ASSERT_EQ(cmd->points().size(), 1u);
        EXPECT_EQ(cmd->points()[0], centre);
        const QPoint clicks[] = {{60, 60}, {140, 70}, {100, 150}};
        for (const QPoint &p : clicks) {
            // The command is moved beside the click position first, so the symbol holds one point
            // more than the path: two when only the start point exists.
            moveTo(p + QPoint(5, 5));
            // The rubber segment follows the cursor.
            EXPECT_EQ(cmd->pathSymbol()->PointCount(), int(cmd->points().size()) + 1);
            click(p);
        }
        ASSERT_EQ(cmd->points().size(), 4u);
        for (size_t i = 1; i < 4; ++i) {
            // points()[0] is the start point placed without a click, so click i - 1 belongs to
            // point i. Clicks are projected onto the plane z = 2 through the centre.
            const vgx::CVec3f expected = onPlane(clicks[i - 1], centre, {0, 0, 1});
            EXPECT_NEAR(cmd->points()[i].x, expected.x, 1e-3);
            EXPECT_NEAR(cmd->points()[i].y, expected.y, 1e-3);
            EXPECT_EQ(cmd->points()[i].z, centre.z);
        }
        // Copied now, because finishing ends the command that owns the list.
        const std::vector<vgx::CVec3f> points = cmd->points();
        EXPECT_EQ(doc->undoStepCount(), steps);
        emit cmd->finishAction()->toggled(true);
        EXPECT_EQ(activeName(), L"AniSelect");
        EXPECT_TRUE(page->editorsEnabled);
        EXPECT_FALSE(page->blocked);
        AniActionTransfrom *path = added();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->aniType(), 5);
        EXPECT_EQ(page->selectedId, path->id());
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        EXPECT_EQ(doc->currentTime(), t0);
        std::vector<uint32_t> times;
        for (const auto &kv : path->keyFrames()) times.push_back(kv.first);
        EXPECT_EQ(times, (std::vector<uint32_t>{t0, t0 + 2000, t0 + 4000, t0 + 6000}));
        // Offsets from where the elements stand at each key's time.
        EXPECT_EQ(path->transformKeyAt(t0).pivot.position, vgx::CVec3f(0, 0, 0));
        // The key stores the way from the centre to the point; both lie at z = 2, so its z is 0.
        const vgx::CVec3f second = path->transformKeyAt(t0 + 2000).pivot.position;
        EXPECT_NEAR(second.x, (points[1] - centre).x, 1e-4);
        EXPECT_NEAR(second.y, (points[1] - centre).y, 1e-4);
        EXPECT_NEAR(second.z, 0, 1e-4);
        // Out of the way for the next round.
        ASSERT_TRUE(doc->undo());
    }
}

TEST_F(PathPointTest, MenuItemsRemoveAndAddPoints)
{
    PathAniAddCmd *cmd = startPath();
    ASSERT_NE(cmd, nullptr);
    click({60, 60});
    ASSERT_EQ(cmd->points().size(), 2u);
    emit cmd->delPrePtAction()->toggled(true);
    ASSERT_EQ(cmd->points().size(), 1u);
    emit cmd->delPrePtAction()->toggled(true);
    EXPECT_TRUE(cmd->points().empty());
    EXPECT_FALSE(cmd->delPrePtAction()->isEnabled());
    // The emitted signal reaches the command although the item is disabled, so the removal itself
    // has to cope with an empty list.
    emit cmd->delPrePtAction()->toggled(true); // nothing left to remove
    // With no point the plane is z = 0, and the point takes the elements' height.
    click({80, 120});
    ASSERT_EQ(cmd->points().size(), 1u);
    // Here x and y come from the plane z = 0 while z is still 2, so the point does not lie on the
    // line of sight of the click.
    const vgx::CVec3f ground = onPlane({80, 120}, {0, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(cmd->points()[0].x, ground.x, 1e-3);
    EXPECT_NEAR(cmd->points()[0].y, ground.y, 1e-3);
    EXPECT_EQ(cmd->points()[0].z, centre.z);
    EXPECT_TRUE(cmd->delPrePtAction()->isEnabled());
    emit cmd->modelPosAction()->toggled(true);
    ASSERT_EQ(cmd->points().size(), 2u);
    EXPECT_EQ(cmd->points()[1], centre);
}

TEST_F(PathPointTest, EscDiscardsTheActionWithoutAnUndoStep)
{
    PathAniAddCmd *cmd = startPath();
    ASSERT_NE(cmd, nullptr);
    click({60, 60});
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
    // Null here means that the action list has not grown.
    EXPECT_EQ(added(), nullptr);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_TRUE(page->editorsEnabled);
    EXPECT_GE(page->pathHides, 2); // at the start and at the end
}

TEST_F(PathPointTest, FinishRightAfterTheStartWritesOneKeyAtTheElements)
{
    PathAniAddCmd *cmd = startPath();
    ASSERT_NE(cmd, nullptr);
    cmd->slotFinish();
    AniActionTransfrom *path = added();
    ASSERT_NE(path, nullptr);
    // The start point alone gives one key at time 0, with no offset because it is the centre
    // itself.
    ASSERT_EQ(path->keyFrames().size(), 1u);
    EXPECT_EQ(path->transformKeyAt(0).pivot.position, vgx::CVec3f(0, 0, 0));
}
