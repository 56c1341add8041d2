/*
 * Edits one key frame of a transform action with a move, rotate or scale gizmo. switchTool loads
 * the key into the working copy m_key and m_axis and shows the gizmo; a drag changes that copy
 * step by step and hands it to changeKeyFrame, uncommitted while the mouse moves and committed on
 * release. The value setters take the same path without a drag. The global currentTransformTool
 * decides which handler sees the mouse, so it has to match the gizmo shown. What no gizmo takes
 * goes on to navigation, and a plain click on another element ends the edit.
 */
#include "AnimationEditCmd.h"

#include "AniCommandHost.h"
#include "AniEditCommandHost.h"
#include "AniSelectCommand.h"
#include "CRubberPolyline.h"
#include "ModelMoveHandler.h"
#include "ModelRotateHandler.h"
#include "ModelScaleHandler.h"
#include "ModelViewerWidget.h"
#include "PickNodeFilter.h"
#include "SnapToNearestVertex.h"
#include "TransformEditPanel.h"
#include "TransformEditState.h"

#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <CCylinderNode.h>
#include <CSphereNode.h>
#include <TransformMath.h>
#include <VisualNodeAni.h>

#include <GeometryHelpers.h>

#include <vgx/CCamera.h>
#include <vgx/CCommandManager.h>
#include <vgx/CEventArgs.h>
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <QDebug>

#include <cmath>

// 1 moves, 2 rotates, 3 scales. Being global it outlives the command, so the next edit opens with
// the tool used last.
int currentTransformTool = 1;
// Raised by OnMouseEvent while it handles an event and lowered on both of its later ways out.
bool positionEditBusy = false;

void clearPositionEditBusy()
{
    positionEditBusy = false;
}

namespace {

constexpr float kTiny = 1.1920929e-7f;

vgx::CVec3f unit(vgx::CVec3f v)
{
    GlobalUtils::normalizeVector3f(v, kTiny);
    return v;
}

bool isLeftPress(const vgx::CMouseEventArgs &e)
{
    return e.Type() == vgx::CEventArgs::EVT_MOUSE_DOWN && e.Buttons == vgx::CMouseEventArgs::BTN_LEFT;
}

bool isLeftRelease(const vgx::CMouseEventArgs &e)
{
    return e.Type() == vgx::CEventArgs::EVT_MOUSE_UP && e.Buttons == vgx::CMouseEventArgs::BTN_LEFT;
}

bool isPlainMove(const vgx::CMouseEventArgs &e)
{
    return e.Type() == vgx::CEventArgs::EVT_MOUSE_MOVE && e.HeldButtons() == 0;
}

bool isLeftDragMove(const vgx::CMouseEventArgs &e)
{
    // A mask test, so further buttons may be held as well; isPlainMove on the other hand needs all
    // of them up.
    return e.Type() == vgx::CEventArgs::EVT_MOUSE_MOVE && (e.HeldButtons() & vgx::CMouseEventArgs::BTN_LEFT);
}

// The origin is the key's pivot, which is not where the gizmo stands: callers follow setFrame with
// setPosition(gizmoPosition()).
GizmoFrame pivotFrame(const TransformKey &key)
{
    GizmoFrame f;
    f.origin = key.pivot.position;
    f.axisA = key.pivot.axis1;
    f.axisB = key.pivot.axis2;
    return f;
}

void removeFromParent(vgx::CSceneNode *node)
{
    if (node && node->GetParent()) node->GetParent()->RemoveChild(node);
}

} // namespace

AnimationEditCmd::AnimationEditCmd()
{
    initTransformKey(m_key, true);
    m_pickFilter = new PickNodeFilter;
}

AnimationEditCmd::~AnimationEditCmd()
{
    if (m_moveHandler) m_moveHandler->hide();
    if (m_rotateHandler) m_rotateHandler->hide();
    if (m_scaleHandler) m_scaleHandler->hide();
    // These helpers hang under the scene's root node and would stay in the scene after the command
    // if they were not taken out here.
    removeFromParent(m_boxWire.get());
    removeFromParent(m_axisLabel.get());
    removeFromParent(m_snapMarker.get());
    removeFromParent(m_axisLine.get());
    // panel() goes through m_editHost, so this has to run before the host is cleared below.
    if (TransformEditPanel *p = panel()) p->uncheckBoxAndAxis();
    m_workspace = nullptr;
    m_editHost = nullptr;
}

vgx::CCommand *createAnimationEditCmd()
{
    return new AnimationEditCmd;
}

// Null when the context is no AniEditCommandHost; editing then works without a panel, and each
// caller tests the result.
TransformEditPanel *AnimationEditCmd::panel() const
{
    return m_editHost ? m_editHost->positionPanel() : nullptr;
}

// In this mode a move shifts the pivot and the location offset by opposite amounts, so their sum
// stays. Without a panel the mode is off.
bool AnimationEditCmd::onlyPivot() const
{
    const TransformEditPanel *p = panel();
    return p && p->isOnlyPivotChecked();
}

bool AnimationEditCmd::adjustAxis() const
{
    const TransformEditPanel *p = panel();
    return p && p->isAdjustAxisChecked();
}

void AnimationEditCmd::redraw()
{
    if (Viewer()) Viewer()->SetDirty();
}

void AnimationEditCmd::addToScene(vgx::CSceneNode *node)
{
    if (auto *v = dynamic_cast<vgx::CVisualNode *>(node)) v->SetTempNodeType(vgx::CVisualNode::TEMP_AUXILIARY);
    // A node that already has a parent is left where it is, so adding it twice does no harm.
    if (Viewer() && Viewer()->Scene() && !node->GetParent()) Viewer()->Scene()->GetRootNode()->AddChild(node);
}

bool AnimationEditCmd::Initial(int mode, void *context)
{
    // The cast from void* is unchecked: the context must have been passed as an AniCommandHost
    // pointer, not as a pointer to a derived class. The edit host below is optional.
    m_workspace = static_cast<AniCommandHost *>(context);
    m_editHost = dynamic_cast<AniEditCommandHost *>(m_workspace);
    return vgx::CNavigateCmd::Initial(mode, context);
}

int AnimationEditCmd::OnExecuting()
{
    AniActionManager *doc = AniActionManager::instance();
    AniAction *current = doc->currentAction();
    // Without a host or a current action there is nothing to edit, and the command ends at once.
    if (!m_workspace || !current) return vgx::CMD_CANCELLED;
    if (TransformEditPanel *p = panel()) p->setPositionEditEnabled(true);
    // An edit host names the key time to work on; otherwise the document's current time is used.
    const int time = m_editHost ? m_editHost->currentKeyTime() : int(doc->currentTime());
    switchTool(current, time, currentTransformTool);
    if (auto *t = dynamic_cast<AniActionTransfrom *>(current)) {
        const TransformKey key = t->transformKeyAt(uint32_t(time));
        if (key.flag) {
            // showKeyValues reads the members, so the key and the axis are lent to them for the
            // call and the kept values go back afterwards.
            const vgx::CVec3f keptAxis = m_axis;
            const TransformKey kept = m_key;
            m_key = key;
            m_axis = t->axis();
            showKeyValues();
            m_key = kept;
            m_axis = keptAxis;
        }
    }
    return CCustomNavigateCmd::OnExecuting();
}

void AnimationEditCmd::OnActivate(bool active)
{
    vgx::CNavigateCmd::OnActivate(active);
    refreshAxisDisplay();
    showEditHint(active);
}

void AnimationEditCmd::showEditHint(bool on)
{
    ModelViewerWidget *view = m_workspace ? m_workspace->viewerWidget() : nullptr;
    if (!view)
        return;
    AniAction *current = AniActionManager::instance()->currentAction();
    // Drags go to the gizmo while an action is edited: say so, and how to leave.
    view->setHint(on && current ? QStringLiteral("正在编辑动作“%1”：拖动控制柄调整，单击其他构件或按 Esc 结束编辑")
                                      .arg(current->name())
                                : QString());
}

int AnimationEditCmd::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

int AnimationEditCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (!m_workspace) return CCustomNavigateCmd::OnMouseEvent(event);
    positionEditBusy = true;
    bool used = false;
    switch (currentTransformTool) {
    case 1: used = moveMouseEvent(event); break;
    case 2: used = rotateMouseEvent(event); break;
    case 3: used = scaleMouseEvent(event); break;
    default: break;
    }
    if (used) {
        // A press on a handle is no click, so its release must not select another element.
        m_clickPending = false;
        clearPositionEditBusy();
        return vgx::CMD_CONTINUE;
    }
    // A left click that no gizmo takes and that does not turn into a drag.
    const auto type = event.Type();
    if (type == vgx::CEventArgs::EVT_MOUSE_DOWN) {
        // A press of any other button drops a click that is still pending.
        m_clickPending = event.Buttons == vgx::CMouseEventArgs::BTN_LEFT;
        m_clickStart[0] = event.X;
        m_clickStart[1] = event.Y;
    } else if (type == vgx::CEventArgs::EVT_MOUSE_MOVE && m_clickPending &&
               std::abs(event.X - m_clickStart[0]) + std::abs(event.Y - m_clickStart[1]) > kClickSlop) {
        m_clickPending = false;
    }
    // Read before the flag is reset below, and acted on only after navigation has seen the
    // release.
    const bool clicked = type == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_LEFT &&
                         m_clickPending;
    if (type == vgx::CEventArgs::EVT_MOUSE_UP)
        m_clickPending = false;
    const int result = CCustomNavigateCmd::OnMouseEvent(event);
    // Lowered before the click is handled, as this object may be gone after that.
    clearPositionEditBusy();
    if (clicked)
        selectOtherElement(event.X, event.Y); // may end this command: nothing after it
    return result;
}

void AnimationEditCmd::selectOtherElement(int x, int y)
{
    ModelViewerWidget *view = m_workspace ? m_workspace->viewerWidget() : nullptr;
    if (!view || !Viewer())
        return;
    vgx::CVisualNode *hit = Viewer()->PickObject(x, y, nullptr, m_pickFilter.get(), 1, nullptr);
    // Empty space and nodes that are no model elements keep the edit going.
    if (!hit || !dynamic_cast<VisualNodeAni *>(hit))
        return;
    if (m_action)
        for (const AniNodePtr &node : m_action->relatedNodes())
            if (node.get() == hit)
                return; // a click on the edited elements keeps the edit
    // The edit ends as with Esc; the command at rest takes the click.
    view->stopCurrentCommand(vgx::CMD_CANCELLED);
    // From here on only view, x and y are used, because the stop may have destroyed this command.
    // If another command than the select command is active now, the click has just ended the edit.
    if (auto *select = dynamic_cast<AniSelectCommand *>(view->commandManager()->GetActiveCommand()))
        select->PickObjectAtPt({x, y});
}

int AnimationEditCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() != vgx::CEventArgs::EVT_KEY_DOWN) return CCustomNavigateCmd::OnKeyEvent(event);
    // 27 is Esc. Other key presses are swallowed by the return below, while key releases go to the
    // base class. After the stop no member is touched, since the command may no longer exist.
    if (event.KeyCode == 27 && m_workspace && m_workspace->viewerWidget())
        m_workspace->viewerWidget()->stopCurrentCommand(vgx::CMD_CANCELLED);
    return vgx::CMD_CONTINUE;
}

void AnimationEditCmd::OnFinish()
{
    showEditHint(false);
    hideGizmos();
    vgx::CCustomCommand::OnFinish();
}

void AnimationEditCmd::OnCancel()
{
    showEditHint(false);
    hideGizmos();
    vgx::CCustomCommand::OnCancel();
}

// With a pivot of 10 and a location offset of 2 along x, the position shown is 12, or 2 in
// pivot-only mode. setPositionAndScale is the inverse and has to change together with this.
void AnimationEditCmd::displayValues(const TransformKey &key, bool onlyPivot, vgx::CVec3f &position, vgx::CVec3f &scale)
{
    position = onlyPivot ? key.locationTransform.position : key.pivot.position + key.locationTransform.position;
    scale = key.scale;
}

// The location offset is turned by the key's rotation, scaled per component and taken from the
// action's centre: centre 10, offset 1, scale 2 and no rotation give 8. The centre comes from the
// document, so the setters call changeKeyFrame before they place the gizmos.
vgx::CVec3f AnimationEditCmd::gizmoPosition() const
{
    if (!m_action) return {0, 0, 0};
    const vgx::CMatrix4f r = vgx::CMatrix4f::Rotation(m_key.rotateAngle, m_action->axis());
    const vgx::CVec3f turned = r.TransformVector(m_key.locationTransform.position);
    return AniActionManager::instance()->actionCenter(m_action) - m_key.scale.Mul(turned);
}

void AnimationEditCmd::showKeyValues()
{
    TransformEditPanel *p = panel();
    if (!p) return;
    vgx::CVec3f position, scale;
    displayValues(m_key, onlyPivot(), position, scale);
    p->showPositionValues(position);
    // The key holds radians and the panel gets degrees: 1.5708 is shown as about 90.
    p->showRotationValues(m_axis, m_key.rotateAngle * 57.29577f);
    p->showScaleValues(scale);
}

void AnimationEditCmd::switchTool(AniAction *action, int time, int tool)
{
    if (!action) return;
    if (TransformEditPanel *p = panel()) {
        // A time that is both start and end of the action counts as the start.
        const bool start = uint32_t(time) == action->startTime();
        p->markStartEndFrame(start, !start && uint32_t(time) == action->endTime());
    }
    // Any other kind of action leaves m_action null; mouse handlers and setters then do nothing.
    m_action = dynamic_cast<AniActionTransfrom *>(action);
    if (!m_action) return;
    // An action without key frames has no key to read, so the edit begins from the initial one.
    if (!m_action->keyFrames().empty())
        m_key = m_action->transformKeyAt(uint32_t(time));
    else
        initTransformKey(m_key, true);
    m_axis = m_action->axis();
    currentTransformTool = tool;
    m_keyTime = time;
    if (tool == 1) {
        // Each gizmo is made on first use and then kept. The other two are hidden, because
        // updatePivot tells the tool in use by which gizmo is shown.
        if (!m_moveHandler) {
            m_moveHandler = new ModelMoveHandler;
            m_moveHandler->attachViewer(Viewer());
        }
        m_moveHandler->show();
        redraw();
        if (m_rotateHandler) m_rotateHandler->hide();
        if (m_scaleHandler) m_scaleHandler->hide();
        m_moveHandler->setPosition(gizmoPosition());
    } else if (tool == 2) {
        if (!m_rotateHandler) {
            m_rotateHandler = new ModelRotateHandler;
            m_rotateHandler->attachViewer(Viewer());
            // The axis line belongs to the rotate tool and is made with its gizmo;
            // refreshAxisDisplay draws no axis until it exists.
            m_axisLine = new CCylinderNode;
            addToScene(m_axisLine.get());
        }
        m_rotateHandler->show();
        redraw();
        if (m_moveHandler) m_moveHandler->hide();
        if (m_scaleHandler) m_scaleHandler->hide();
        m_rotateHandler->setFrame(pivotFrame(m_key));
        m_rotateHandler->setPosition(gizmoPosition());
    } else if (tool == 3) {
        if (!m_scaleHandler) {
            m_scaleHandler = new ModelScaleHandler;
            m_scaleHandler->attachViewer(Viewer());
        }
        m_scaleHandler->show();
        redraw();
        if (m_moveHandler) m_moveHandler->hide();
        if (m_rotateHandler) m_rotateHandler->hide();
        m_scaleHandler->setPosition(gizmoPosition());
    }
    // Comes last because it reads the tool, the key and the axis set above.
    refreshAxisDisplay();
}

// Reads the key back from the action, so whatever m_key held and had not handed over is dropped.
// refreshGizmos, in contrast, keeps m_key and only places the gizmos.
void AnimationEditCmd::updatePivot()
{
    if (!m_action) return;
    m_key = m_action->transformKeyAt(uint32_t(m_keyTime));
    m_axis = m_action->axis();
    if (m_moveHandler && m_moveHandler->isShown()) {
        m_moveHandler->setPosition(gizmoPosition());
    } else if (m_rotateHandler && m_rotateHandler->isShown()) {
        m_rotateHandler->setFrame(pivotFrame(m_key));
        m_rotateHandler->setPosition(gizmoPosition());
        m_rotateHandler->setAllRings(adjustAxis());
    } else if (m_scaleHandler && m_scaleHandler->isShown()) {
        m_scaleHandler->setPosition(gizmoPosition());
    }
    refreshAxisDisplay();
    redraw();
}

void AnimationEditCmd::refreshGizmos()
{
    // Hidden gizmos are moved too, so all of those that exist agree with the key.
    if (m_moveHandler) m_moveHandler->setPosition(gizmoPosition());
    if (m_rotateHandler) {
        m_rotateHandler->setFrame(pivotFrame(m_key));
        m_rotateHandler->setPosition(gizmoPosition());
    }
    if (m_scaleHandler) m_scaleHandler->setPosition(gizmoPosition());
}

void AnimationEditCmd::setRotationAxis(const vgx::CVec3f &axis)
{
    if (!m_action) return;
    // The limit is kTiny squared, as squared lengths are compared. Written as a negation, the test
    // turns away NaN as well as a zero axis.
    if (!(axis.SquaredLength() > 1.4210855e-14f)) return;
    m_axis = axis;
    const vgx::CVec3f x(1, 0, 0);
    vgx::CMatrix4f r;
    // The turn that takes x onto the new axis: for (0, 1, 0) the cross product is z and the angle
    // 90 degrees. The pivot axes are turned by the same matrix.
    AniMath::makeRotationAboutAxis(r, {0, 0, 0}, x.Cross(axis), AniMath::vec3Angle(x, axis));
    m_key.pivot.axis1 = unit(r.TransformVector(m_key.pivot.axis1));
    m_key.pivot.axis2 = unit(r.TransformVector(m_key.pivot.axis2));
    m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, true, false, false);
    refreshGizmos();
    refreshAxisDisplay();
}

void AnimationEditCmd::setPositionAndScale(float posX, float posY, float posZ, float scaleX, float scaleY, float scaleZ)
{
    PositionEditBusyScope busy;
    if (!m_action) return;
    const vgx::CVec3f p(posX, posY, posZ), l = m_key.locationTransform.position;
    const bool pivotOnly = onlyPivot();
    if (pivotOnly) {
        // Pivot plus offset must not change, or the position shown outside this mode would jump:
        // pivot 10, offset 2 and a new offset of 5 give a pivot of 7, and the sum stays 12.
        m_key.pivot.position = m_key.pivot.position + l - p;
        m_key.locationTransform.position = p;
    } else {
        // Here the value entered is the sum, so the offset is kept and the pivot takes the rest:
        // 20 with an offset of 2 gives 18.
        m_key.pivot.position = p - l;
    }
    m_key.scale = {scaleX, scaleY, scaleZ};
    m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_action->axis(), true, pivotOnly, false);
    refreshGizmos();
    if (TransformEditPanel *pn = panel()) pn->updatePathSymbol();
}

// Moves the pivot alone, whatever the panel's check box says, and keeps pivot plus offset as it
// was. With commit false the change is handed over uncommitted, like a drag step.
void AnimationEditCmd::setPivotOffset(const vgx::CVec3f &offset, bool commit)
{
    PositionEditBusyScope busy;
    if (!m_action) return;
    m_key.pivot.position = m_key.pivot.position + m_key.locationTransform.position - offset;
    m_key.locationTransform.position = offset;
    m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_action->axis(), commit, true, false);
    refreshGizmos();
    redraw();
    showKeyValues();
}

void AnimationEditCmd::alignPivot(int type)
{
    if (!m_action) return;
    m_box = AniActionManager::instance()->nodesBox(m_action->relatedNodes(), 0);
    if (!m_box.isValid()) return;
    const TransformEditPanel *p = panel();
    const int level = p ? p->alignLevel() : 2;
    const vgx::CVec3f lo = m_box.minimum, hi = m_box.maximum, mid = (lo + hi) * 0.5f;
    // type runs from 1 to 9, row by row from the top left: 1 is low x and high y, 5 the middle,
    // and 6 has column 2 and row 1, so high x and middle y.
    const int column = (type - 1) % 3, row = (type - 1) / 3;
    const float x = column == 0 ? lo.x : (column == 1 ? mid.x : hi.x);
    const float y = row == 0 ? hi.y : (row == 1 ? mid.y : lo.y);
    // Level 1 is the high z side, 3 the low one, and anything else the middle, which is also the
    // choice without a panel.
    const float z = level == 1 ? hi.z : (level == 3 ? lo.z : mid.z);
    // The box has its own axes, so its corner values must be turned into world coordinates before
    // they are subtracted.
    auto world = [&](float a, float b, float c) {
        return m_box.origin + m_box.axisX * a + m_box.axisY * b + m_box.axisZ * c;
    };
    // The offset runs from the chosen point to the box centre; type 5 at the middle level gives
    // zero.
    setPivotOffset(world(mid.x, mid.y, mid.z) - world(x, y, z), true);
}

void AnimationEditCmd::refreshAxisDisplay()
{
    if (currentTransformTool != 2) {
        if (m_axisLine) m_axisLine->SetVisible(false);
        if (m_axisLabel) m_axisLabel->SetVisible(false);
    } else if (m_axisLine && Viewer()) {
        m_axisLine->SetVisible(true);
        const vgx::CVec3f x(1, 0, 0), at = gizmoPosition();
        vgx::CMatrix4f turn;
        // The line is built along z. Read from left to right, the product below turns z onto x, x
        // onto the rotation axis, and then moves the line to the gizmo.
        AniMath::makeRotationAboutAxis(turn, {0, 0, 0}, x.Cross(m_axis), AniMath::vec3Angle(x, m_axis));
        const vgx::CMatrix4f m =
            vgx::CMatrix4f::Rotation(1.5707964f, vgx::CVec3f(0, 1, 0)) * turn * vgx::CMatrix4f::Translation(at);
        m_axisLine->SetTransform(m);
        const float e = Viewer()->WorldEpsilon(at, 400);
        // Centred on the gizmo: with e = 40 the line starts at -20, and the label sits at +20.
        m_axisLine->setVerticalLine({0, 0, -e / 2}, 0, e);
        showAxisLabel(m.TransformPoint({0, 0, e / 2}), QStringLiteral("旋转轴"));
    }
    // Runs for each tool, since the box can be shown with any of them.
    updateBoxWire();
}

void AnimationEditCmd::showAxisLabel(const vgx::CVec3f &point, const QString &text)
{
    if (m_axisLabel) {
        m_axisLabel->SetVisible(true);
        m_axisLabel->SetAnchor(point);
        m_axisLabel->SetText(text);
        return;
    }
    m_axisLabel = new vgx::CVectorText2D(point, {0, 0, 0}, text, QString(), 15, vgx::CColor::Red, 1, {5, 5}, 0, {1, 1});
    addToScene(m_axisLabel.get());
}

void AnimationEditCmd::updateBoxWire()
{
    if (!m_action) return;
    m_box = AniActionManager::instance()->nodesBox(m_action->relatedNodes(), 0);
    // Without a valid box the wire is left as it is.
    if (!m_box.isValid()) return;
    const TransformEditPanel *p = panel();
    if (p && p->isShowBoxChecked()) {
        if (!m_boxWire) {
            m_boxWire = new CRubberPolyline;
            addToScene(m_boxWire.get());
        }
        m_boxWire->SetVisible(true);
        const std::array<vgx::CVec3f, 8> c = m_box.corners();
        // Indices into corners(): four edges of one face, four of the opposite one, then the links
        // from i to i + 4. The points are stored in pairs, 24 for the 12 edges.
        const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4},
                                  {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        std::vector<vgx::CVec3f> points;
        for (const auto &e : edges) {
            points.push_back(c[size_t(e[0])]);
            points.push_back(c[size_t(e[1])]);
        }
        m_boxWire->setPoints(points, false, vgx::CColor::Green, false);
    } else if (m_boxWire) {
        m_boxWire->SetVisible(false);
    }
}

void AnimationEditCmd::showSnapMarker(const vgx::CVec3f &point, const vgx::CVec3f &)
{
    if (!Viewer()) return;
    const float r = Viewer()->WorldEpsilon(point, 10);
    if (!m_snapMarker) {
        m_snapMarker = new CSphereNode;
        addToScene(m_snapMarker.get());
    }
    m_snapMarker->setSphere(point, r);
}

// The gizmos are hidden but kept; the axis line, label, box wire and snap marker are left to the
// destructor.
void AnimationEditCmd::hideGizmos()
{
    if (m_moveHandler) m_moveHandler->hide();
    if (m_rotateHandler) m_rotateHandler->hide();
    if (m_scaleHandler) m_scaleHandler->hide();
    if (TransformEditPanel *p = panel()) p->setPositionEditEnabled(false);
    redraw();
}

// True only when the highlight changes. Moves that change nothing thus count as unused and still
// reach navigation.
bool AnimationEditCmd::hover(GizmoHandler *gizmo, const vgx::CMouseEventArgs &event, float k)
{
    if (!gizmo->isShown()) return false;
    const int code = gizmo->hoverHandle(event.X, event.Y, k);
    if (code == gizmo->highlightedHandle()) return false;
    gizmo->setHighlightedHandle(code);
    return true;
}

int AnimationEditCmd::pickedHandle(GizmoHandler *gizmo, const vgx::CMouseEventArgs &event)
{
    if (!Viewer()) return HandleNone;
    return gizmo->handleOf(Viewer()->PickObject(event.X, event.Y, nullptr, nullptr, 1));
}

bool AnimationEditCmd::moveDragDelta(int x, int y, vgx::CVec3f &delta)
{
    vgx::CVec3f p;
    if (!GizmoHandler::dragPlanePoint(Viewer(), x, y, m_moveHandle, m_moveHandler->frame(), p)) return false;
    // Measured from the press and not from the last event, so rounding does not add up over a long
    // drag.
    delta = GizmoHandler::dragDelta(m_moveHandle, m_moveHandler->frame(), m_dragStart, p);
    return true;
}

bool AnimationEditCmd::moveMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (!m_moveHandler) return false;
    if (m_snapMarker && m_snapMarker->IsVisible()) {
        m_snapMarker->SetVisible(false);
        redraw();
    }
    if (!m_action) return false;
    if (isLeftPress(event)) {
        const int handle = pickedHandle(m_moveHandler.get(), event);
        // A press beside the handles is not taken, which leaves the drag that follows to
        // navigation.
        if (handle == HandleNone) return false;
        m_moveHandle = handle;
        vgx::CVec3f p;
        if (!GizmoHandler::dragPlanePoint(Viewer(), event.X, event.Y, handle, m_moveHandler->frame(), p)) return false;
        m_dragStart = p;
        // The press origin stays fixed during the drag while the last origin advances with each
        // step.
        m_pressOrigin = m_lastOrigin = m_moveHandler->position();
        m_dragging = 1;
        return true;
    }
    if (isPlainMove(event)) return hover(m_moveHandler.get(), event, 1.5f);
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_MOVE) {
        if (!isLeftDragMove(event) || m_dragging != 1) return false;
        vgx::CVec3f d;
        if (!moveDragDelta(event.X, event.Y, d)) return false;
        if (!onlyPivot()) {
            const vgx::CVec3f origin = m_pressOrigin + d;
            m_moveHandler->setPosition(origin);
            // The key takes steps while the delta is a total: from 10, deltas of 3 and then 5 give
            // origins 13 and 15, steps 3 and 2, and a pivot moved by 5.
            const vgx::CVec3f step = origin - m_lastOrigin;
            m_lastOrigin = origin;
            m_key.pivot.position += step;
            m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, false, false, false);
        } else {
            // The pivot may snap to an element, so the scene is picked where the pivot would land
            // on the screen, not under the cursor.
            const vgx::CVec3f candidate = Viewer()->WorldToScreen(m_pressOrigin + d);
            const std::vector<vgx::RaySceneQueryResult> hits = Viewer()->PickObjectEX(
                int(candidate.x), int(candidate.y), true, 1, m_pickFilter.get(), 1, nullptr);
            if (!hits.empty()) {
                auto *element = dynamic_cast<VisualNodeAni *>(hits.front().node);
                if (!element) return false;
                vgx::CVec3f vertex = hits.front().point;
                // In mode 1 a vertex near the hit is looked for; in the other modes the hit point
                // itself is the target.
                const bool found =
                    AniActionManager::instance()->snapMode() != 1 || snapToNearestVertex(element, vertex);
                if (found) {
                    const vgx::CVec3f s = Viewer()->WorldToScreen(vertex);
                    const float dx = s.x - float(event.X), dy = s.y - float(event.Y);
                    // Snaps only below 30 pixels from the cursor: a distance of 18 across and 24
                    // down is exactly 30 and does not snap.
                    if (int(std::sqrt(dx * dx + dy * dy)) < 30) {
                        // Replaces the total delta, so the pivot lands on the target itself.
                        d = vertex - m_pressOrigin;
                        showSnapMarker(vertex, hits.front().normal);
                    }
                }
            }
            const vgx::CVec3f origin = m_pressOrigin + d;
            m_moveHandler->setPosition(origin);
            const vgx::CVec3f step = origin - m_lastOrigin;
            m_lastOrigin = origin;
            // Opposite changes: the pivot gains what the offset loses, so the sum of both stays.
            m_key.pivot.position += step;
            m_key.locationTransform.position -= step;
            m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, false, true, false);
        }
        showKeyValues();
        redraw();
        return true;
    }
    if (isLeftRelease(event) && m_dragging == 1) {
        m_dragging = 0;
        // The steps were handed over uncommitted; the release commits their result once.
        m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_action->axis(), true, onlyPivot(), false);
        if (TransformEditPanel *p = panel()) p->updatePathSymbol();
        return true;
    }
    return false;
}

bool AnimationEditCmd::rotatePlanePoint(int x, int y, vgx::CVec3f &normal, vgx::CVec3f &point)
{
    normal = m_rotateHandler->frame().handleAxis(m_rotateHandle);
    // Only plane handles can turn the frame. The normal is set even when this fails, so callers
    // must test the result first.
    return GizmoHandler::isPlane(m_rotateHandle) &&
           GizmoHandler::dragPlanePoint(Viewer(), x, y, m_rotateHandle, m_rotateHandler->frame(), point);
}

bool AnimationEditCmd::rotateStepAngle(int x, int y, vgx::CVec3f &point, vgx::CVec3f &normal, float &angle)
{
    if (!rotatePlanePoint(x, y, normal, point)) return false;
    const vgx::CVec3f origin = m_rotateHandler->position();
    const vgx::CVec3f u = unit(m_lastRingPoint - origin), v = unit(point - origin);
    // acos gives 0 to 180 degrees without a direction; the side of the normal on which the cross
    // product lies adds the sign. About z, going from x to y is +90 and from y to x is -90.
    angle = std::acos(u.Dot(v));
    if (u.Cross(v).Dot(normal) < 0) angle = -angle;
    // Rounding can push the dot product just above 1, where acos yields NaN. The step is refused,
    // and as the last ring point stays, the next event covers this movement too.
    if (!std::isfinite(angle)) {
        angle = 0;
        return false;
    }
    return true;
}

bool AnimationEditCmd::rotateMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (!m_rotateHandler || !m_action) return false;
    if (isLeftPress(event)) {
        const int handle = pickedHandle(m_rotateHandler.get(), event);
        if (handle == HandleNone) return false;
        m_rotateHandle = handle;
        vgx::CVec3f n, p;
        if (!rotatePlanePoint(event.X, event.Y, n, p)) return false;
        m_dragStart = m_lastRingPoint = p;
        m_dragging = 1;
        if (!onlyPivot()) m_rotateHandler->restoreFrame();
        m_rotateHandler->saveFrame();
        return true;
    }
    if (isPlainMove(event)) return hover(m_rotateHandler.get(), event, 2);
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_MOVE) {
        if (!isLeftDragMove(event) || m_dragging != 1) return false;
        vgx::CVec3f point, n;
        float alpha = 0;
        if (!rotateStepAngle(event.X, event.Y, point, n, alpha)) return false;
        // With Shift each step is cut to whole degrees towards zero: 2.7 turns by 2, and -2.7 by
        // -2.
        if (event.IsShiftDown()) alpha = float(int(alpha * 57.2957795f)) * 0.0174532925f;
        m_lastRingPoint = point;
        m_rotateHandler->rotateFrame(n, alpha);
        // In pivot-only mode just the gizmo's frame turns; neither the key nor the action changes,
        // so the release has nothing to commit.
        if (onlyPivot()) {
            redraw();
            return true;
        }
        qDebug().noquote() << alpha << "   ";
        const vgx::CMatrix4f r = vgx::CMatrix4f::Rotation(alpha, n);
        m_key.pivot.axis1 = unit(r.TransformVector(m_key.pivot.axis1));
        m_key.pivot.axis2 = unit(r.TransformVector(m_key.pivot.axis2));
        m_axis = r.TransformVector(m_axis);
        const bool adjust = adjustAxis();
        // While the axis is being adjusted it turns but the angle stays. Otherwise the angle adds
        // up without wrapping, so two turns of 200 degrees make 400.
        if (!adjust) m_key.rotateAngle += alpha;
        m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, false, false, adjust);
        refreshAxisDisplay();
        showKeyValues();
        redraw();
        return true;
    }
    if (isLeftRelease(event) && m_dragging == 1) {
        if (!onlyPivot()) {
            m_rotateHandler->saveFrame();
            m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, true, false, adjustAxis());
            if (TransformEditPanel *p = panel()) p->updatePathSymbol();
        }
        m_dragging = 0;
        return true;
    }
    return false;
}

bool AnimationEditCmd::scaleFactorsAt(int x, int y)
{
    vgx::CVec3f p;
    if (!GizmoHandler::dragPlanePoint(Viewer(), x, y, m_scaleHandle, m_scaleHandler->frame(), p)) return false;
    const vgx::CVec3f d = m_scaleDirection, w = p - m_dragStart;
    const float dd = d.SquaredLength();
    if (!(dd > 0)) return false;
    // m projects the drag onto the scale direction, and r is the length of that projection;
    // movement across the direction does not count.
    const float m = w.Dot(d) / dd;
    const float r = (d * m).Length();
    const float s = unit(w).Dot(d);
    // No movement, or movement straight across, gives no sign; the factors of the last step stay.
    if (s == 0) return false;
    // Only the sign of s matters. With a start distance of 50, a drag of 100 outwards gives 1.2
    // squared, or 1.44, and one of 50 inwards gives 0.8. The factor stays above zero.
    const float f = std::pow(s > 0 ? 1.2f : 0.8f, r / m_scaleStartDistance);
    switch (m_scaleHandle) {
    case HandleX: m_scaleFactors = {f, 1, 1}; break;
    case HandleY: m_scaleFactors = {1, f, 1}; break;
    case HandleZ: m_scaleFactors = {1, 1, f}; break;
    case HandleXY: m_scaleFactors = {f, f, 1}; break;
    case HandleYZ: m_scaleFactors = {1, f, f}; break;
    case HandleZX: m_scaleFactors = {f, 1, f}; break;
    default: return false;
    }
    return true;
}

bool AnimationEditCmd::scaleMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (!m_scaleHandler || !m_action) return false;
    if (isLeftPress(event)) {
        m_pressPoint[0] = event.X;
        m_pressPoint[1] = event.Y;
        const int handle = pickedHandle(m_scaleHandler.get(), event);
        if (handle == HandleNone) return false;
        m_scaleHandle = handle;
        m_scaleFactors = {1, 1, 1};
        // The factors count from the press, so they are applied to this value. With a saved scale
        // of 2, factors of 1.2 and then 1.44 give 2.4 and 2.88 and do not compound.
        m_savedScale = m_key.scale;
        // The uniform handle uses only the vertical mouse distance, so it needs no point on a drag
        // plane.
        if (handle == HandleUniform) {
            m_dragging = 1;
            return true;
        }
        vgx::CVec3f p;
        if (!GizmoHandler::dragPlanePoint(Viewer(), event.X, event.Y, handle, m_scaleHandler->frame(), p)) return false;
        m_dragStart = p;
        const vgx::CVec3f origin = m_scaleHandler->position();
        m_scaleStartDistance = (p - origin).Length();
        m_dragging = 1;
        // An arrow scales along its own axis, a plane handle along the line from the gizmo to the
        // grabbed point.
        m_scaleDirection = GizmoHandler::isArrow(handle) ? m_scaleHandler->frame().handleAxis(handle) : unit(p - origin);
        return true;
    }
    if (isPlainMove(event) && m_scaleHandler->isShown()) return hover(m_scaleHandler.get(), event, 2);
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_MOVE) {
        if (!isLeftDragMove(event) || m_dragging != 1) return false;
        if (m_scaleHandle == HandleUniform) {
            const int dy = event.Y - m_pressPoint[1];
            // One percent per pixel, compounded: 10 pixels up give about 1.105, 10 pixels down
            // about 0.904.
            const float f = dy == 0 ? 1.0f : std::pow(dy < 0 ? 1.01f : 0.99f, float(std::abs(dy)));
            m_scaleFactors = {f, f, f};
        } else if (!scaleFactorsAt(event.X, event.Y)) {
            return false;
        }
        m_scaleHandler->setScaleFactors(m_scaleFactors.x, m_scaleFactors.y, m_scaleFactors.z);
        m_key.scale = m_scaleFactors.Mul(m_savedScale);
        m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_axis, false, false, false);
        refreshAxisDisplay();
        showKeyValues();
        redraw();
        return true;
    }
    if (isLeftRelease(event) && m_dragging == 1) {
        m_dragging = 0;
        // The gizmo returns to its normal size while the key keeps the new scale, so the next drag
        // starts at factor 1.
        m_scaleHandler->setScaleFactors(1, 1, 1);
        m_action->changeKeyFrame(uint32_t(m_keyTime), m_key, m_action->axis(), true, false, false);
        if (TransformEditPanel *p = panel()) p->updatePathSymbol();
        redraw();
        return true;
    }
    return false;
}
