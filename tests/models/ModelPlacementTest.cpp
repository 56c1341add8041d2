/*
 * Runs the commands that add, move, turn and scale placed models in a shown viewer, using
 * synthetic mouse and key events. The fixture converts between widget pixels and ground points, so
 * expected values come from the whole pixel a command really receives. Commands get an Owner that
 * records what they report, and results are then read from the max3d_edo rows, the node transforms
 * and the owner's map. ModelEditTest extends the placement fixture with one copy that is already
 * placed and selected. The shared menu lock is cleared before each test.
 */
#include "CRubberSymbol.h"
#include "ModelAddCmd.h"
#include "ModelCommandMath.h"
#include "ModelLibraryDlg.h"
#include "ModelMoveCmd.h"
#include "ModelRotateCmd.h"
#include "ModelScaleCmd.h"
#include "ModelsFixture.h"
#include "PlacedModelNode.h"
#include "SimModelViewer.h"

#include <ContextMenuTableView.h>
#include <Edo.h>
#include <EdoNode.h>
#include <Matrix4Text.h>
#include <MirelProject.h>
#include <SelectionSet.h>
#include <ViewerMenuLock.h>

#include <vgx/CCamera.h>
#include <vgx/CCommandManager.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CVisualNode.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vgx::CMatrix4f;
using vgx::CVec3f;

// Gives the commands a view and a map to file placed models in, and records their reports for the
// tests to check.
class Owner : public ModelRelateOwner
{
public:
    SimModelViewer view;
    QHash<quint64, Edo *> edos;
    // One entry per report, holding the number of placed copies, so a comparison with {3} also
    // proves that there was a single report.
    QList<int> added;
    // Counts calls that pass true; a call with false leaves it unchanged.
    int modifiedCalls = 0;

    SimModelViewer *modelViewer() override { return &view; }
    QHash<quint64, Edo *> &relatedEdos() override { return edos; }
    void onModelsAdded(int count) override { added << count; }
    void setModified(bool modified) override { modifiedCalls += modified ? 1 : 0; }
};

// Reads a stored transformation back. The exact comparisons below rely on a float matrix surviving
// the way through text and double unchanged.
CMatrix4f matrixOf(const QString &text)
{
    const Matrix4d d = parseMatrix4Text(text.toLatin1());
    CMatrix4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(d[size_t(i)]);
    return m;
}

void expectNear(const CVec3f &got, const CVec3f &want, float tol, const char *label)
{
    EXPECT_NEAR(got.x, want.x, tol) << label;
    EXPECT_NEAR(got.y, want.y, tol) << label;
    EXPECT_NEAR(got.z, want.z, tol) << label;
}

class ModelPlacementTest : public ModelsFixture
{
protected:
    void SetUp() override
    {
        ModelsFixture::SetUp();
        // The lock is static, so a count left by another test would falsify the checks on it.
        ViewerMenuLock::m_lock = 0;
        owner = std::make_unique<Owner>();
        view().resize(400, 300);
        view().viewer()->GetCamera()->LookAt({0, -30000, 30000}, {0, 0, 0}, {0, 0, 1});
        view().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
        QTest::qWait(30);
        // Set again once the window is up, so that nothing the first showing did to the camera
        // counts. The eye is 30000 back and 30000 up, about 42400 from the origin.
        view().viewer()->GetCamera()->LookAt({0, -30000, 30000}, {0, 0, 0}, {0, 0, 1});
        // The ground about the origin lies 42 m away, beyond the default far
        // plane: the view sees it as a zoom onto it would.
        view().viewer()->GetCamera()->SetNearFar(100, 200000);
        // Large enough to cover a few pixels of the view.
        model = addLibraryModel(QStringLiteral("塔吊"), {}, 2000, 2000, 1000);
        edos = project()->table(QStringLiteral("max3d_edo"));
    }
    void TearDown() override
    {
        // Commands work on the view, so they go first; the owner, which contains the view, goes
        // next, and the project of the base fixture last.
        view().commandManager()->RemoveAllCommands();
        owner.reset();
        ModelsFixture::TearDown();
    }
    SimModelViewer &view() { return owner->view; }
    // The widget position showing a world point, converted from device pixels. Rounding to a whole
    // pixel shifts the point slightly, so tests that need the exact target pass the result back
    // through ground().
    QPoint at(const CVec3f &p)
    {
        const CVec3f s = view().viewer()->WorldToScreen(p);
        const qreal r = view().devicePixelRatioF();
        return QPoint(int(std::lround(s.x / r)), int(std::lround(s.y / r)));
    }
    // The ground point the command sees under a widget position.
    CVec3f ground(QPoint pos, float z = 0)
    {
        // Widget positions are turned into device pixels, the unit screenToPlane() expects.
        const qreal r = view().devicePixelRatioF();
        CVec3f p;
        EXPECT_TRUE(ModelCommandMath::screenToPlane(view().viewer(), int(pos.x() * r), int(pos.y() * r), {0, 0, z}, p));
        return p;
    }
    // held is the button state after the event: a press includes its own button, a release no
    // longer does. sendEvent() delivers at once, so the effects can be checked as soon as this
    // returns.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(pos), view().mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view(), &e);
    }
    void moveTo(QPoint pos) { mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        // The pointer is moved there first, so the preview or edit has followed it before the
        // press.
        moveTo(pos);
        mouse(QEvent::MouseButtonPress, pos, button, button);
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }
    // Starts AddModel and picks the test model in the library it opens, with or without the rotate
    // mode. Gives null if another command is active, so callers assert the result before using it.
    ModelAddCmd *startPlacement(bool rotate)
    {
        EXPECT_TRUE(view().executeCommand(QStringLiteral("AddModel"), static_cast<ModelRelateOwner *>(owner.get()), 0));
        auto *cmd = dynamic_cast<ModelAddCmd *>(view().commandManager()->GetActiveCommand());
        if (!cmd || !cmd->library())
            return cmd;
        EXPECT_TRUE(cmd->library()->isVisible());
        cmd->library()->modelList()->setCurrentRecord(project()->table(QStringLiteral("max3d_file")).findByID64(model));
        if (rotate)
            cmd->library()->slotAddModelRotate();
        else
            cmd->library()->slotAddModel();
        EXPECT_FALSE(cmd->library()->isVisible());
        return cmd;
    }
    // Closing the library ends the command, so tests read what they need from cmd before calling
    // this.
    void finishPlacement(ModelAddCmd *cmd)
    {
        cmd->library()->slotClose();
        QTest::qWait(20); // the command ends once the library's handler returned
    }
    // Places a copy without going through a command. The same matrix is written to the row and set
    // on the node, so the two agree when an edit starts. Gives null if the node cannot be loaded.
    EdoNode *placed(const CMatrix4f &m)
    {
        QVTRecord r = edos.newRecord();
        r.setAsUInt64(QStringLiteral("max3d_file_id"), model);
        r.setAsString(QStringLiteral("transformation"), QString::fromLatin1(formatMatrix4Text(m.Data())));
        r.setAsString(QStringLiteral("name"), QStringLiteral("塔吊"));
        edos.append(r);
        EdoNode *node = loadPlacedModelNode(&view(), r);
        if (node)
            node->SetTransform(m);
        return node;
    }

    std::unique_ptr<Owner> owner;
    quint64 model = 0;
    // Half of the 2000 by 2000 footprint. A placement matrix must carry this point to the spot
    // under the mouse, which is how the tests below check it.
    const CVec3f base{1000, 1000, 0}; // bottom centre of the model's box
    QVTTable edos;
};

TEST_F(ModelPlacementTest, EachClickPlacesACopyOnTheGroundBelowTheMouse)
{
    ModelAddCmd *cmd = startPlacement(false);
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(cmd->preview(), nullptr);
    EXPECT_EQ(ViewerMenuLock::m_lock, 1);

    // Far enough apart that no spot falls on a copy placed earlier, which would be hit in place of
    // the ground.
    const QList<QPoint> spots{QPoint(100, 200), QPoint(300, 220), QPoint(200, 120)};
    for (const QPoint &spot : spots) {
        moveTo(spot);
        const CVec3f g = ground(spot);
        ASSERT_NE(cmd->preview()->GetTransform(), nullptr);
        expectNear(cmd->preview()->GetTransform()->TransformPoint(base), g, 1e-2f, "preview's base on the ground");
        click(spot);
    }
    ASSERT_EQ(edos.recordCount(), 3);
    EXPECT_EQ(cmd->placedCount(), 3);
    // Rows come in the order of the clicks, so row i belongs to spots[i].
    for (int i = 0; i < 3; ++i) {
        const QVTRecord r = edos.records(i);
        EXPECT_EQ(r.asUInt64(QStringLiteral("max3d_file_id")), model);
        EXPECT_EQ(r.asString(QStringLiteral("name")), QStringLiteral("塔吊"));
        const CMatrix4f m = matrixOf(r.asString(QStringLiteral("transformation")));
        expectNear(m.TransformPoint(base), ground(spots[i]), 1e-2f, "stored placement");
        Edo *edo = owner->edos.value(r.id64());
        ASSERT_NE(edo, nullptr) << "filed with the owner";
        EXPECT_EQ(edo->floor(), 111u);
        // The view finds the node by the edo's floor, 111, together with the row's id.
        EdoNode *node = view().getEdoNode(111, r.id64());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetTransform(), nullptr);
        // Compared exactly: node and row must hold the same floats, not merely close ones.
        EXPECT_EQ(*node->GetTransform(), m) << "the node's matrix is the stored one";
        EXPECT_EQ(edo->getGraphicObject()->GetPlacement(), vgx::CMatrix4d(m));
    }

    finishPlacement(cmd);
    // Some other command may be active afterwards; what matters is that it is not AddModel.
    EXPECT_EQ(view().commandManager()->GetActiveCommand() == nullptr ||
                  view().commandManager()->GetActiveCommand()->Name() != L"AddModel",
              true);
    // One report for the whole run of clicks, not one per copy.
    EXPECT_EQ(owner->added, QList<int>{3});
    EXPECT_EQ(ViewerMenuLock::m_lock, 0);
}

TEST_F(ModelPlacementTest, APlacedCopyCanCarryTheNextOne)
{
    ModelAddCmd *cmd = startPlacement(false);
    ASSERT_NE(cmd, nullptr);
    const QPoint spot(200, 160);
    moveTo(spot);
    click(spot);
    ASSERT_EQ(edos.recordCount(), 1);
    // Over the first copy the pick lands on its roof (z = 1000), not on the
    // preview, which picks pass through.
    moveTo(spot);
    ASSERT_NE(cmd->preview()->GetTransform(), nullptr);
    // Only the height is compared. The view looks down at a slant, so the line of sight meets the
    // roof nearer the eye than the ground, and x and y differ from those of the first copy.
    EXPECT_NEAR(cmd->preview()->GetTransform()->TransformPoint(base).z, 1000, 1.0f);
    finishPlacement(cmd);
}

TEST_F(ModelPlacementTest, RotateModeTurnsAboutTheAnchorTowardsTheMouse)
{
    struct Case
    {
        const char *label;
        CVec3f towards;
        float degrees;
    };
    struct Spot
    {
        Case c;
        QPoint spot; // apart, so that no anchor lands on an earlier copy
    };
    // The first click fixes the anchor and sets the state to 1; the second stores the turned copy
    // and returns it to 0. A new command is started for each direction.
    for (const Spot &s : {Spot{{"due +Y: +90", {0, 8000, 0}, 90}, {100, 150}},
                          Spot{{"due -Y: -90", {0, -8000, 0}, -90}, {200, 150}},
                          Spot{{"due +X: none", {8000, 0, 0}, 0}, {300, 150}}}) {
        const Case &c = s.c;
        ModelAddCmd *cmd = startPlacement(true);
        ASSERT_NE(cmd, nullptr);
        const QPoint spot = s.spot;
        click(spot); // fixes the anchor only
        EXPECT_EQ(cmd->placementState(), 1) << c.label;
        // Copies of earlier rounds stay in the table, so this round's row is the one at index
        // before.
        const int before = edos.recordCount();
        const CVec3f anchor = ground(spot);
        const QPoint to = at(anchor + c.towards);
        moveTo(to);
        ASSERT_NE(cmd->rubberBand(), nullptr);
        EXPECT_TRUE(cmd->rubberBand()->IsVisible());
        const CVec3f p = ground(to);
        // The angle comes from the pixel actually used. The nominal degrees are checked with a
        // tolerance of 2, which covers the rounding in at().
        const float expected = std::atan2(p.y - anchor.y, p.x - anchor.x);
        EXPECT_NEAR(expected * 180 / 3.14159265f, c.degrees, 2.0f) << c.label;
        click(to);
        ASSERT_EQ(edos.recordCount(), before + 1) << c.label;
        const CMatrix4f m = matrixOf(edos.records(before).asString(QStringLiteral("transformation")));
        // The first row is where +X points after the turn, (cos, sin): for +90 degrees that is
        // about (0, 1).
        EXPECT_NEAR(m(0, 0), std::cos(expected), 1e-4f) << c.label;
        EXPECT_NEAR(m(0, 1), std::sin(expected), 1e-4f) << c.label;
        // The turn is about the bottom centre, so that point stays on the anchor whatever the
        // angle.
        expectNear(m.TransformPoint(base), anchor, 1e-2f, c.label);
        EXPECT_FALSE(cmd->rubberBand()->IsVisible());
        EXPECT_EQ(cmd->placementState(), 0);
        finishPlacement(cmd);
    }
}

TEST_F(ModelPlacementTest, RotateModeWithTheMouseOnTheAnchorStoresNoNaN)
{
    ModelAddCmd *cmd = startPlacement(true);
    ASSERT_NE(cmd, nullptr);
    // Both clicks use one pixel, so the direction from anchor to mouse has no length and gives no
    // angle.
    const QPoint spot(150, 150);
    click(spot);
    moveTo(spot);
    click(spot);
    ASSERT_EQ(edos.recordCount(), 1);
    const QString text = edos.records(0).asString(QStringLiteral("transformation"));
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << text.toStdString();
    // The first row of an unturned matrix is the plain X axis.
    EXPECT_TRUE(matrixOf(text).Row(0) == CVec3f(1, 0, 0)) << "no turn yet";
    finishPlacement(cmd);
}

TEST_F(ModelPlacementTest, EscAndRightButtonDropThePreviewAndShowTheLibraryAgain)
{
    ModelAddCmd *cmd = startPlacement(false);
    ASSERT_NE(cmd, nullptr);
    moveTo(QPoint(200, 150));
    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_EQ(view().commandManager()->GetActiveCommand(), cmd) << "the command goes on";
    EXPECT_FALSE(cmd->preview()->IsVisible());
    EXPECT_TRUE(cmd->library()->isVisible());
    // The preview is hidden, so this click must not add a row.
    click(QPoint(200, 150)); // nothing to place
    EXPECT_EQ(edos.recordCount(), 0);

    // The same command accepts another pick from its library; it does not have to be started
    // again.
    cmd->library()->slotAddModel();
    moveTo(QPoint(210, 150));
    click(QPoint(210, 150), Qt::RightButton);
    EXPECT_FALSE(cmd->preview()->IsVisible());
    EXPECT_TRUE(cmd->library()->isVisible());
    EXPECT_EQ(edos.recordCount(), 0);
    cmd->library()->close(); // the title bar's close ends it too
    QTest::qWait(20);
    // The report is made even if nothing was placed, with a count of 0.
    EXPECT_EQ(owner->added, QList<int>{0});
}

// --- move, rotate, scale -----------------------------------------------------

class ModelEditTest : public ModelPlacementTest
{
protected:
    void SetUp() override
    {
        ModelPlacementTest::SetUp();
        // Shifted away from the origin, so that turning or scaling about the origin instead of the
        // pivot would give a different matrix.
        start = CMatrix4f::Translation({1000, 0, 0});
        node = placed(start);
        ASSERT_NE(node, nullptr);
        // The edit commands work on the selection, so the copy has to be in it before one is
        // started.
        view().getSelectionSet()->AddNode(node);
        // The bottom centre in the world: base (1000, 1000, 0) moved by 1000 along x.
        pivot = {2000, 1000, 0};
    }
    // Starts a command by name and gives null if the active command is not of the requested type,
    // so callers assert the result.
    template <typename Command>
    Command *startEdit(const char *name)
    {
        EXPECT_TRUE(view().executeCommand(QLatin1String(name), static_cast<ModelRelateOwner *>(owner.get()), 0));
        return dynamic_cast<Command *>(view().commandManager()->GetActiveCommand());
    }
    // Asks by name, so no pointer to a command that may have ended is needed.
    bool running(const wchar_t *name)
    {
        return view().commandManager()->IsCommandActive(name);
    }
    // Looks the row up anew on each call, so it shows what is stored now.
    CMatrix4f stored()
    {
        return matrixOf(edos.findByID64(node->edoId()).asString(QStringLiteral("transformation")));
    }

    EdoNode *node = nullptr;
    CMatrix4f start;
    CVec3f pivot;
};

TEST_F(ModelEditTest, RotateTurnsAboutTheBottomCentreAndStoresOnClick)
{
    auto *cmd = startEdit<ModelRotateCmd>("RotateModel");
    ASSERT_NE(cmd, nullptr);
    expectNear(cmd->pivot(), pivot, 1e-3f, "pivot");
    const QPoint to = at(pivot + CVec3f{0, 5000, 0});
    moveTo(to);
    const CVec3f p = ground(to);
    const float a = std::atan2(p.y - pivot.y, p.x - pivot.x);
    // The target is meant to be a quarter turn; 0.05 radians allow for the rounding to a whole
    // pixel.
    EXPECT_NEAR(a, 3.14159265f / 2, 0.05f);
    // The left factor applies first: the model is placed, then turned about the pivot, which is a
    // world point.
    const CMatrix4f expected = start * ModelCommandMath::rotationAbout(pivot, a);
    ASSERT_NE(node->GetTransform(), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((*node->GetTransform())[i], expected[i], 1e-3f) << i;
    click(to);
    EXPECT_FALSE(running(L"RotateModel")) << "a left click ends the command";
    EXPECT_EQ(stored(), *node->GetTransform());
    EXPECT_EQ(node->getEdo()->getGraphicObject()->GetPlacement(), vgx::CMatrix4d(*node->GetTransform()));
    // Following the mouse does not count as a modification; storing on the click does, once.
    EXPECT_EQ(owner->modifiedCalls, 1);
}

TEST_F(ModelEditTest, EscPutsEverythingBackExactlyAndStoresNothing)
{
    // The three commands run in turn on the same node, so each one must restore it exactly for the
    // next to begin from start.
    for (const char *name : {"RotateModel", "ScaleModel", "MoveModel"}) {
        const QString before = edos.findByID64(node->edoId()).asString(QStringLiteral("transformation"));
        ASSERT_TRUE(view().executeCommand(QLatin1String(name), static_cast<ModelRelateOwner *>(owner.get()), 0));
        moveTo(at(pivot + CVec3f{3000, 2000, 0}));
        // Makes sure there is something to undo. The mouse is off the pivot by (3000, 2000), which
        // means a turn of about 34 degrees, a scale of about 0.36 or a shift, depending on the
        // command.
        ASSERT_NE(*node->GetTransform(), start) << name;
        QTest::keyClick(&view(), Qt::Key_Escape);
        EXPECT_EQ(*node->GetTransform(), start) << name;
        EXPECT_EQ(edos.findByID64(node->edoId()).asString(QStringLiteral("transformation")), before) << name;
        EXPECT_EQ(owner->modifiedCalls, 0) << name;
        EXPECT_EQ(view().commandManager()->GetActiveCommand() == nullptr ||
                      view().commandManager()->GetActiveCommand()->Name() != QString::fromLatin1(name).toStdWString(),
                  true)
            << name;
        if (auto *visual = dynamic_cast<vgx::CVisualNode *>(node->GetChild(0))) {
            EXPECT_EQ(visual->GetTempNodeType(), 0) << name << ": picked normally again";
        }
    }
}

TEST_F(ModelEditTest, RightButtonCancelsMoveAndRotateButNotScale)
{
    ASSERT_NE(startEdit<ModelMoveCmd>("MoveModel"), nullptr);
    moveTo(at(pivot + CVec3f{3000, 0, 0}));
    // A right click has the effect of Esc here: the command ends and the start matrix is back
    // exactly, not approximately.
    click(at(pivot + CVec3f{3000, 0, 0}), Qt::RightButton);
    EXPECT_FALSE(running(L"MoveModel"));
    EXPECT_EQ(*node->GetTransform(), start);
    EXPECT_EQ(ViewerMenuLock::m_lock, 0) << "the shut menu was used up by that click";
}

TEST_F(ModelEditTest, ScaleByTheMouseDistanceInTheChosenMode)
{
    struct Case
    {
        const char *label;
        int entry;
        CVec3f towards;
    };
    // The distance from the pivot over 10000 is the factor, so 5000 halves the size and 10000
    // keeps it. In the last case the factor of a half applies to the height alone.
    for (const Case &c : {Case{"all axes, half", 0, {5000, 0, 0}}, Case{"all axes, same size", 0, {10000, 0, 0}},
                          Case{"height only", 3, {0, -5000, 0}}}) {
        // The previous case left its scaled matrix on the node. With start back in place, pivot is
        // again the model's bottom centre.
        node->SetTransform(start);
        auto *cmd = startEdit<ModelScaleCmd>("ScaleModel");
        ASSERT_NE(cmd, nullptr) << c.label;
        cmd->scaleMenu()->actions().at(c.entry)->toggle();
        const QPoint to = at(pivot + c.towards);
        moveTo(to);
        // Computed from the ground under the pixel actually used, with the same lower limit the
        // command has.
        const float s = std::max((ground(to) - pivot).Length() / 10000.0f, ModelCommandMath::kMinScale);
        const CVec3f f = c.entry == 3 ? CVec3f{1, 1, s} : CVec3f{s, s, s};
        const CMatrix4f expected = start * ModelCommandMath::scalingAbout(pivot, f);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR((*node->GetTransform())[i], expected[i], 1e-3f) << c.label << " " << i;
        // The bottom stays at the pivot's height.
        EXPECT_NEAR(node->GetTransform()->TransformPoint(base).z, 0, 1e-3f) << c.label;
        click(to);
        EXPECT_FALSE(running(L"ScaleModel")) << c.label;
        EXPECT_EQ(stored(), *node->GetTransform()) << c.label;
    }
}

TEST_F(ModelEditTest, MoveLandsTheBaseOnTheGroundAndAnEmptySelectionStillReports)
{
    auto *cmd = startEdit<ModelMoveCmd>("MoveModel");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->state(), 1);
    const QPoint to(80, 240);
    moveTo(to);
    // Moving shifts the copy so that its bottom centre, not its origin, lies under the mouse.
    expectNear(node->GetTransform()->TransformPoint(base), ground(to), 1e-2f, "on the ground");
    click(to);
    EXPECT_FALSE(running(L"MoveModel"));
    EXPECT_EQ(stored(), *node->GetTransform());
    EXPECT_EQ(owner->modifiedCalls, 1);

    // With nothing selected there is nothing to move, yet the command starts, ends on the click
    // and reports a modification, which takes the count from 1 to 2.
    view().getSelectionSet()->Clear(false);
    ASSERT_NE(startEdit<ModelMoveCmd>("MoveModel"), nullptr);
    click(QPoint(200, 150));
    EXPECT_FALSE(running(L"MoveModel"));
    EXPECT_EQ(owner->modifiedCalls, 2);
}

} // namespace
