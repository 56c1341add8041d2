/*
 * Drives the interactive key-frame edit command with real mouse and key events and checks what
 * reaches the stored action, the undo history, the panel page and the gizmos. The fixture sets up
 * an element, a move action over it and the panel's current action and time, then starts the
 * command, which reads them. A drag goes through press, moves and release: the moves only preview,
 * and the release writes the key as one undo step. Tests place the mouse by projecting points of
 * the gizmo to the screen, so such pixels hold only while camera and gizmo stay put.
 */
#include "EditCommandTestSupport.h"

#include <AnimationEditCmd.h>
#include <CRubberPolyline.h>
#include <ModelMoveHandler.h>
#include <ModelRotateHandler.h>
#include <ModelScaleHandler.h>
#include <TransformEditState.h>

#include <AniActionTransfrom.h>
#include <CCylinderNode.h>

#include <vgx/CViewer.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <cmath>
#include <functional>

namespace {

// The fixture keeps plain pointers to the element and action that the document works on. Undo puts
// another action object in place, so a test that undoes must fetch action again by its id.
class AnimationEditTest : public EditCommandTest
{
protected:
    // A move action over one element with keys at 0 and 2000, current in
    // the key-frame editor at the given time; the command started on it.
    AnimationEditCmd *startOn(vgx::CVec3f lo, vgx::CVec3f hi, int tool, int time = 0)
    {
        element = addAnimatedElement(0, lo, hi);
        action = new AniActionTransfrom(AniKindMove, 0, 2000);
        action->setRelatedNodes({AniNodePtr(element)});
        doc->addAction(action, true);
        page->current = action;
        page->keyTime = time;
        // The tool is a global that the command reads as it starts: 1 shows the move gizmo, 2 the
        // rotate gizmo and 3 the scale gizmo.
        currentTransformTool = tool;
        // Counted after the setup, so that adding the action is not taken for a step of the edit.
        steps = doc->undoStepCount();
        return start<AnimationEditCmd>("AnimationEditCmd");
    }
    // q is given in the gizmo's own coordinates. Its matrix takes q to the world, and pixel() from
    // there to the view.
    QPoint gizmoPixel(GizmoHandler *g, const vgx::CVec3f &q) { return pixel(g->matrix().TransformPoint(q)); }
    // Reads the key in the action, which stays unchanged during a drag, while elementCentre
    // follows the preview.
    vgx::CVec3f stored(uint32_t time = 0) const { return action->transformKeyAt(time).pivot.position; }
    vgx::CVec3f elementCentre() { return doc->nodeCenter(AniNodePtr(element), 0); }

    vgx::CVisualNode *element = nullptr;
    AniActionTransfrom *action = nullptr;
    int steps = 0;
};

// A tolerance of 0 asks for equal components.
void expectNear(const vgx::CVec3f &a, const vgx::CVec3f &b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(AnimationEditTest, WithoutACurrentActionTheCommandEndsAtOnce)
{
    page->current = nullptr;
    // With nothing to edit the start helper returns null, and the view is back in its selection
    // command.
    EXPECT_EQ(start<AnimationEditCmd>("AnimationEditCmd"), nullptr);
    EXPECT_EQ(activeName(), L"AniSelect");
}

TEST_F(AnimationEditTest, TheViewSaysWhichActionIsEditedAndHowToLeave)
{
    EXPECT_TRUE(view->hint().isEmpty());
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    EXPECT_FALSE(view->hint().isEmpty()) << "shown as the edit starts";
    action->setName(QStringLiteral("移动1"));
    // The name was set after the edit began, so the hint is asked for again before the new name is
    // looked for.
    cmd->showEditHint(true);
    EXPECT_TRUE(view->hint().contains(QStringLiteral("移动1"))) << qPrintable(view->hint());
    EXPECT_TRUE(view->hint().contains(QStringLiteral("Esc"))) << qPrintable(view->hint());
    EXPECT_TRUE(view->hint().contains(QStringLiteral("单击其他构件"))) << qPrintable(view->hint());
    // Esc reaches the command through the view, which returns to the selection and clears the
    // hint.
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_TRUE(view->hint().isEmpty()) << "the edit is over";
}

// A click on another element ends the edit and selects that element; a
// click on the edited element, into empty space or a drag keeps the edit.
TEST_F(AnimationEditTest, AClickOnAnotherElementEndsTheEditAndSelectsIt)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    addAnimatedElement(7, {-4.5f, -1, -1}, {-3, 1, 1});
    view->sceneViewer()->SetDirty();
    // The middle of the second box's front face: x from -4.5 to -3 has its middle at -3.75, and y
    // = -1 is the side facing the camera.
    const QPoint other = pixel({-3.75f, -1, 0});
    struct Keep
    {
        const char *name;
        std::function<void()> act;
    };
    // The drag comes last because it turns the camera. The pixels for the first two are worked out
    // while the view is still unchanged.
    const Keep keeps[] = {
        {"the edited element", [&] { click(pixel({-0.5f, -1, -0.5f})); }},
        {"empty space", [&] { click(QPoint(3, 3)); }},
        {"a drag from the other element", [&] { drag(other, other + QPoint(30, 0)); }},
    };
    for (const Keep &k : keeps) {
        SCOPED_TRACE(k.name);
        k.act();
        EXPECT_EQ(activeName(), L"AnimationEditCmd");
        EXPECT_TRUE(selected().isEmpty());
    }
    // The drag above turned the view, so the pixel in other no longer lies on the second element.
    // The camera is put back and the point projected anew for the click.
    camera()->LookAt({0, -15, 0}, {0, 0, 0}, {0, 0, 1});
    view->sceneViewer()->SetDirty();
    // Lets the event loop run, so the view can redraw with the restored camera before the click.
    QTest::qWait(20);
    click(pixel({-3.75f, -1, 0}));
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_EQ(selected(), (QVector<quint64>{7}));
    EXPECT_TRUE(view->hint().isEmpty()) << "the edit is over";
}

TEST_F(AnimationEditTest, ArrowAndPlaneDragsPreviewWithoutUndoStepsAndReleaseCommitsOne)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    ModelMoveHandler *g = cmd->moveHandler();
    ASSERT_TRUE(g && g->isShown());
    EXPECT_TRUE(page->editEnabled);
    EXPECT_TRUE(page->startMarked);
    expectNear(g->position(), {0, 0, 0}, 1e-5f);

    struct Case
    {
        const char *name;
        vgx::CVec3f grab; // in gizmo pixels
        QPoint by;
        bool axisOnly;
    };
    // The grabs lie on the handles: 60 pixels along X is on the arrow, and (16, 0, 16) is inside
    // the square between X and Z.
    const Case cases[] = {
        {"X arrow", {60, 0, 0}, {40, -15}, true},
        {"ZX square", {16, 0, 16}, {30, -20}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = doc->undoStepCount();
        const vgx::CVec3f keyBefore = stored(), centreBefore = elementCentre();
        const QPoint from = gizmoPixel(g, c.grab), to = from + c.by;
        // The camera looks along +Y: both handles drag on the plane y = 0.
        const vgx::CVec3f origin = g->position();
        // The expected move is the distance between the points where the two mouse rays meet the
        // plane y = 0 through the gizmo. An arrow keeps only the X part, so its 15 pixels of
        // upward motion have no effect.
        vgx::CVec3f expected = onPlane(to, origin, {0, 1, 0}) - onPlane(from, origin, {0, 1, 0});
        if (c.axisOnly) expected = {expected.x, 0, 0};
        press(from);
        EXPECT_TRUE(cmd->isDragging());
        // A stop halfway makes the drag arrive in several events. The end result must depend on
        // where the mouse ends, not on how many moves led there.
        dragMove(from + c.by / 2);
        dragMove(to);
        // Previewed: the elements moved, the stored key and the history did not.
        expectNear(elementCentre() - centreBefore, expected, 1e-3f);
        expectNear(stored(), keyBefore, 0);
        EXPECT_EQ(doc->undoStepCount(), before);
        release(to);
        EXPECT_FALSE(cmd->isDragging());
        EXPECT_EQ(doc->undoStepCount(), before + 1);
        expectNear(stored() - keyBefore, expected, 1e-3f);
        expectNear(g->position() - origin, expected, 1e-3f);
        // The counter runs on through the cases, so only a lower bound can be asked for.
        EXPECT_GE(page->pathUpdates, 1);
        // Undo restores the key exactly.
        view->stopCurrentCommand(2);
        const uint32_t id = action->id();
        ASSERT_TRUE(doc->undo());
        // Undo puts the recorded copy in place of the edited action.
        action = dynamic_cast<AniActionTransfrom *>(doc->action(id));
        ASSERT_NE(action, nullptr);
        page->current = action;
        EXPECT_EQ(stored(), keyBefore);
        expectNear(elementCentre(), centreBefore, 1e-5f);
        // The next case needs a command that works on the replaced action, and its gizmo is a new
        // one to be fetched too.
        cmd = start<AnimationEditCmd>("AnimationEditCmd");
        ASSERT_NE(cmd, nullptr);
        g = cmd->moveHandler();
    }
}

TEST_F(AnimationEditTest, ANoHandlePressNavigatesInstead)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    const vgx::CVec3f dir = camera()->Direction();
    // The press near the view's corner hits no handle, so the drag turns the camera and leaves key
    // and history alone.
    drag(QPoint(20, 20), QPoint(60, 20));
    EXPECT_FALSE(cmd->isDragging());
    EXPECT_NE(camera()->Direction(), dir);
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(AnimationEditTest, RotateDragTurnsByTheRingAngleAndShiftDropsSubDegreeSteps)
{
    // Seen from +X, the ring about the X axis faces the camera flat, so angles on the ring are
    // angles on the screen.
    camera()->LookAt({15, 0, 0}, {0, 0, 0}, {0, 0, 1});
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 2);
    ASSERT_NE(cmd, nullptr);
    ModelRotateHandler *g = cmd->rotateHandler();
    ASSERT_TRUE(g && g->isShown());
    EXPECT_FALSE(cmd->moveHandler());
    // A point on the X ring, in gizmo pixels, with its angle counted from Y towards Z.
    auto ring = [&](float degrees, float radius) {
        const float a = degrees * float(M_PI) / 180;
        return gizmoPixel(g, {0, radius * std::cos(a), radius * std::sin(a)});
    };

    // Slow 1-pixel steps at 45 degrees on the ring turn under a degree each.
    for (const bool shift : {true, false}) {
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        const float angleBefore = cmd->workingKey().rotateAngle;
        QPoint p = ring(45, 45);
        press(p, mods);
        ASSERT_TRUE(cmd->isDragging());
        // At 45 degrees and a radius of 45 pixels, one pixel sideways turns by about 0.7 / 45 rad,
        // or 0.9 degrees. With Shift each such step is dropped and nothing is saved up, so six of
        // them leave the angle exactly as it was. Without Shift they add up to about 5 degrees,
        // above the 0.05 rad asked for.
        for (int i = 0; i < 6; ++i) dragMove(p += QPoint(1, 0), mods);
        release(p, mods);
        const float turned = cmd->workingKey().rotateAngle - angleBefore;
        if (shift)
            EXPECT_EQ(turned, 0.0f);
        else
            EXPECT_GT(std::fabs(turned), 0.05f);
    }

    // From 20 to 50 degrees about the gizmo's X axis.
    const int before = doc->undoStepCount();
    // Taken anew, since the drag without Shift has already turned the key.
    const float angleBefore = action->transformKeyAt(0).rotateAngle;
    // The screen points before the drag: the drawn ring turns with it.
    std::vector<QPoint> path;
    for (const float deg : {20.0f, 30.0f, 40.0f, 50.0f}) path.push_back(ring(deg, 45));
    press(path[0]);
    for (size_t i = 1; i < path.size(); ++i) dragMove(path[i]);
    EXPECT_EQ(doc->undoStepCount(), before);
    EXPECT_EQ(action->transformKeyAt(0).rotateAngle, angleBefore);
    release(path.back());
    EXPECT_EQ(doc->undoStepCount(), before + 1);
    // The path runs from 20 to 50 degrees, so 30 in all. The tolerance of 0.03 rad, about 1.7
    // degrees, covers the rounding to whole pixels.
    EXPECT_NEAR(action->transformKeyAt(0).rotateAngle - angleBefore, 30 * M_PI / 180, 0.03);
    // The key holds radians and the panel shows degrees, hence the factor 180 / pi.
    EXPECT_NEAR(page->shownDegrees, action->transformKeyAt(0).rotateAngle * 57.29577f, 1e-3);
    // The gizmo turned with it.
    EXPECT_NEAR(g->frame().axisA.Dot(vgx::CVec3f(0, 1, 0)), std::cos(action->transformKeyAt(0).rotateAngle), 1e-3);
}

TEST_F(AnimationEditTest, ScaleDragsByTheirFactors)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 3);
    ASSERT_NE(cmd, nullptr);
    ModelScaleHandler *g = cmd->scaleHandler();
    ASSERT_TRUE(g && g->isShown());
    const QPoint centre = gizmoPixel(g, {0, 0, 0});

    struct Case
    {
        const char *name;
        vgx::CVec3f grab;
        int pull; // screen pixels toward (+) or away from (-) the grab, for arrows a multiple of the grab's distance
        vgx::CVec3f factors;
    };
    // The uniform handle grows or shrinks by one percent per pixel, compounded: ten pixels give
    // 1.01^10, about 1.105, or 0.99^10, about 0.904.
    const float up = std::pow(1.01f, 10.0f), down = std::pow(0.99f, 10.0f);
    const Case cases[] = {
        {"uniform up", {20, 0, 20}, -10, {up, up, up}},
        {"uniform down", {20, 0, 20}, 10, {down, down, down}},
        {"X outward", {85, 0, -3}, 1, {1.2f, 1, 1}},
        {"X inward", {85, 0, -3}, -1, {0.8f, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const vgx::CVec3f scaleBefore = action->transformKeyAt(0).scale;
        const int before = doc->undoStepCount();
        const QPoint from = gizmoPixel(g, c.grab);
        // A positive z marks the uniform handle, which is pulled vertically; screen y grows
        // downwards, so -10 is up and enlarges. An arrow moves by a multiple of its distance from
        // the centre: +1 doubles that distance and scales by 1.2, -1 ends on the centre and scales
        // by 0.8.
        const QPoint to = c.grab.z > 0 ? from + QPoint(0, c.pull) : from + (from - centre) * c.pull;
        press(from);
        ASSERT_TRUE(cmd->isDragging());
        // The halfway event splits the ten pixels into five and five, and 1.01^5 * 1.01^5 is still
        // 1.01^10.
        dragMove((from + to) / 2);
        dragMove(to);
        EXPECT_EQ(doc->undoStepCount(), before);
        EXPECT_NE(g->scaleFactors(), vgx::CVec3f(1, 1, 1));
        release(to);
        // Once the factors are in the key, the gizmo starts again from 1. Otherwise the next drag
        // would apply them a second time.
        EXPECT_EQ(g->scaleFactors(), vgx::CVec3f(1, 1, 1));
        EXPECT_EQ(doc->undoStepCount(), before + 1);
        // The cases build on each other, so each factor applies to the scale the previous case
        // left.
        expectNear(action->transformKeyAt(0).scale, scaleBefore.Mul(c.factors), 5e-3f);
        expectNear(page->shownScale, action->transformKeyAt(0).scale, 1e-5f);
    }
}

TEST_F(AnimationEditTest, AlignPivotPutsTheGizmoOnTheBoxPoints)
{
    AnimationEditCmd *cmd = startOn({-2, -1, -0.5f}, {2, 1, 0.5f}, 1);
    ASSERT_NE(cmd, nullptr);
    const OrientedBox box = doc->nodesBox({AniNodePtr(element)}, 0);
    const std::array<vgx::CVec3f, 8> corners = box.corners();
    // Gives the index of the box corner at this point, or -1 if none lies within 0.001.
    auto cornerIndex = [&](const vgx::CVec3f &p) {
        for (int i = 0; i < 8; ++i)
            if ((corners[size_t(i)] - p).Length() < 1e-3f) return i;
        return -1;
    };
    // Level and number together pick a point of the box: 5 on level 2 is its centre. The pivot
    // offset counts from the element's centre, so it comes out as zero here.
    page->level = 2;
    cmd->alignPivot(5);
    expectNear(cmd->gizmoPosition(), box.center(), 1e-4f);
    expectNear(action->transformKeyAt(0).locationTransform.position, {0, 0, 0}, 1e-5f);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);

    page->level = 1;
    cmd->alignPivot(1);
    const int first = cornerIndex(cmd->gizmoPosition());
    EXPECT_GE(first, 0);
    page->level = 3;
    cmd->alignPivot(9);
    const int opposite = cornerIndex(cmd->gizmoPosition());
    // Level 1 number 1 and level 3 number 9 are the two ends of a diagonal. In the corner order,
    // the indices of opposite corners add up to 7.
    EXPECT_EQ(opposite, 7 - first);
    expectNear(cmd->moveHandler()->position(), cmd->gizmoPosition(), 1e-4f);
}

TEST_F(AnimationEditTest, TypedValues)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    // A zero axis changes nothing.
    cmd->setRotationAxis({0, 0, 0});
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(action->axis(), vgx::CVec3f(1, 0, 0));
    cmd->setRotationAxis({0, 0, 2});
    // The axis is stored as typed, with its length of 2, and not normalised.
    EXPECT_EQ(action->axis(), vgx::CVec3f(0, 0, 2));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);

    // Only the pivot: the elements stay, every key takes the new offset.
    page->onlyPivot = true;
    const vgx::CVec3f centre = elementCentre();
    // The first three values are the position, the last three the scale. In pivot mode the
    // position goes into the offset of the keys at both 0 and 2000, although only the key at 0 is
    // being edited.
    cmd->setPositionAndScale(3, 4, 5, 1, 1, 1);
    expectNear(elementCentre(), centre, 1e-4f);
    EXPECT_EQ(action->transformKeyAt(0).locationTransform.position, vgx::CVec3f(3, 4, 5));
    EXPECT_EQ(action->transformKeyAt(2000).locationTransform.position, vgx::CVec3f(3, 4, 5));
    // The global flag must be down again once the typed values are in.
    EXPECT_FALSE(positionEditBusy);
    // The shown position is the offset alone in that mode.
    cmd->showKeyValues();
    EXPECT_EQ(page->shownPosition, vgx::CVec3f(3, 4, 5));
}

TEST_F(AnimationEditTest, ToolSwitchesShowOneGizmoAndTheAxisLineWithTheRotateTool)
{
    // Starting at 2000 puts the edit on the last key, so the panel marks the end and not the
    // start.
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1, 2000);
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(page->endMarked);
    EXPECT_FALSE(page->startMarked);
    cmd->switchTool(action, 1000, 2);
    // 1000 is between the two keys, so neither mark may stay on.
    EXPECT_FALSE(page->startMarked || page->endMarked);
    EXPECT_EQ(currentTransformTool, 2);
    EXPECT_FALSE(cmd->moveHandler()->isShown());
    ASSERT_TRUE(cmd->rotateHandler() && cmd->rotateHandler()->isShown());
    ASSERT_TRUE(cmd->axisLine() && cmd->axisLabel());
    EXPECT_TRUE(cmd->axisLine()->IsVisible());
    EXPECT_TRUE(cmd->axisLabel()->IsVisible());
    EXPECT_EQ(cmd->axisLabel()->GetText(), QStringLiteral("旋转轴"));
    cmd->switchTool(action, 0, 1);
    EXPECT_TRUE(cmd->moveHandler()->isShown());
    // The rotate gizmo is only hidden when the tool changes, so its handler can still be asked.
    // The axis line and label go with it.
    EXPECT_FALSE(cmd->rotateHandler()->isShown());
    EXPECT_FALSE(cmd->axisLine()->IsVisible());
    EXPECT_FALSE(cmd->axisLabel()->IsVisible());
}

TEST_F(AnimationEditTest, BoxWireFollowsThePanelAndLeavingUnchecksIt)
{
    AnimationEditCmd *cmd = startOn({-1, -1, -1}, {1, 1, 1}, 1);
    ASSERT_NE(cmd, nullptr);
    page->showBox = true;
    page->adjustAxis = true;
    cmd->updateBoxWire();
    ASSERT_TRUE(cmd->boxWire());
    EXPECT_TRUE(cmd->boxWire()->IsVisible());
    // One segment for each of the 12 edges of the box.
    EXPECT_EQ(cmd->boxWire()->segmentCount(), 12);
    page->showBox = false;
    cmd->updateBoxWire();
    EXPECT_FALSE(cmd->boxWire()->IsVisible());
    // Ticked again so that leaving the edit has something to clear.
    page->showBox = true;
    // Esc ends it through the view, which starts the selection again.
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_FALSE(page->editEnabled);
    EXPECT_FALSE(page->showBox);
    EXPECT_FALSE(page->adjustAxis);
}
