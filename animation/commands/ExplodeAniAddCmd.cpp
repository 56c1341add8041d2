/*
 * Builds a grouped animation that pushes the selected nodes away from a target point and brings
 * them back band by band, while the camera circles the target. The dialog supplies the settings,
 * and m_target, which starts at the selection's centre and can be dragged in the view, is shared
 * by the guide drawing and the generator. OnExecuting sets up the dialog and guides, and
 * slotUpdateRadius redraws them after each change of target or radius. A preview generates the
 * real actions in the document, so m_generated records that they must be undone before adjusting,
 * regenerating or cancelling.
 */
#include "ExplodeAniAddCmd.h"
#include <AniActionKinds.h>

#include "AniCommandHost.h"
#include "AniEditCommandHost.h"
#include "CRubberPolyline.h"
#include "ExplodeAniDlg.h"
#include "ModelMoveHandler.h"
#include "ModelViewerWidget.h"
#include "TransformEditState.h"

#include <AniActionFadeInOut.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <Global.h>
#include <PathSymbol.h>
#include <Singleton.h>

#include <GeometryHelpers.h>

#include <vgx/CCamera.h>
#include <vgx/CEventArgs.h>
#include <vgx/CGroupNode.h>
#include <vgx/CModelLoader.h>
#include <vgx/CScene.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Accepts null and nodes without a parent, so the destructor can call it however far the setup
// got.
void removeFromParent(vgx::CSceneNode *node)
{
    if (node && node->GetParent()) node->GetParent()->RemoveChild(node);
}

AniNodeList nodeList(const QVector<AniNodePtr> &nodes)
{
    return AniNodeList(nodes.begin(), nodes.end());
}

// The offset goes into the pivot position, which is how the explode and return moves below carry
// their displacement.
TransformKey offsetKey(uint32_t time, const vgx::CVec3f &offset)
{
    TransformKey k;
    initTransformKey(k, true);
    k.time = time;
    k.pivot.position = offset;
    return k;
}

// A key with a time and nothing else: the fade actions hold their transparencies themselves, so
// their keys just mark start and end.
KeyFrame emptyKey(uint32_t time)
{
    KeyFrame k;
    k.time = time;
    return k;
}

} // namespace

ExplodeAniAddCmd::ExplodeAniAddCmd()
{
    m_menu = new QMenu;
    m_returnPanelAction = m_menu->addAction(QStringLiteral("返回编辑界面"));
    // The slot listens to toggled, which a non-checkable action does not emit when chosen;
    // OnMouseEvent therefore emits it by hand.
    connect(m_returnPanelAction, &QAction::toggled, this, &ExplodeAniAddCmd::slotReturnPanel);
}

// The guides hang in the scene's root node, outside this object, so they must be taken out before
// the command goes. Each pointer may still be empty, as OnExecuting can cancel before creating any
// of them.
ExplodeAniAddCmd::~ExplodeAniAddCmd()
{
    removeFromParent(m_orbitLine.get());
    removeFromParent(m_cameraLine.get());
    removeFromParent(m_cameraModel.get());
    if (m_targetHandle) m_targetHandle->hide();
    m_targetHandle = nullptr;
    if (Viewer()) Viewer()->SetDirty();
    // The dialog may be inside one of its own signals (OK ends the
    // command): deleted once that has returned.
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    delete m_menu;
}

vgx::CCommand *createExplodeAniAddCmd()
{
    return new ExplodeAniAddCmd;
}

bool ExplodeAniAddCmd::Initial(int mode, void *context)
{
    // The context must have been passed as an AniCommandHost pointer, since a cast from void* does
    // no checking. A page that is not an edit host leaves m_editHost null, and startPlaying and
    // stopPlaying then do nothing.
    m_page = static_cast<AniCommandHost *>(context);
    m_editHost = dynamic_cast<AniEditCommandHost *>(m_page);
    if (m_page && m_page->viewerWidget()) m_targetNodes = m_page->viewerWidget()->selectionSet().selectedNodes();
    m_startTime = int(AniActionManager::instance()->currentTime());
    return vgx::CNavigateCmd::Initial(mode, context);
}

int ExplodeAniAddCmd::OnExecuting()
{
    CCustomNavigateCmd::OnExecuting();
    const OrientedBox box = AniActionManager::instance()->nodesBox(nodeList(m_targetNodes), 0);
    // Leaves before the dialog and guides exist when the selection has no valid box, for example
    // when nothing is selected.
    if (!box.isValid()) return vgx::CMD_CANCELLED;
    vgx::CBox3f bounds;
    for (const vgx::CVec3f &c : box.corners()) bounds.AddPoint(c);
    m_target = bounds.Center();
    const int radius = int(bounds.Diagonal() * 0.5f);
    const float height = bounds.Max().z - bounds.Min().z;

    m_dialog = new ExplodeAniDlg(m_page ? m_page->hostWidget() : nullptr);
    // The camera starts at twice the selection's height above the target and at five times its
    // half diagonal. A box 40 high with a diagonal of 100 and its centre at z = 20 gives a height
    // of 100 and a radius of 250.
    m_dialog->setCameraDefaults(3, int(height * 2 + m_target.z), radius * 5);
    m_dialog->setNodes(m_targetNodes);
    // Modal to the whole application, so the view gets no mouse input while the dialog shows;
    // slotAdjustTarget has to hide it before the target can be dragged.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->show();
    // Connected after the dialog has been filled, so signals from filling it reach no slot while
    // the guides are still missing. The first drawing is the explicit slotUpdateRadius call below.
    connect(m_dialog, &ExplodeAniDlg::sigFinish, this, &ExplodeAniAddCmd::slotFinish);
    connect(m_dialog, &ExplodeAniDlg::sigUpdateRadius, this, &ExplodeAniAddCmd::slotUpdateRadius);
    connect(m_dialog, &ExplodeAniDlg::sigAdjustTarget, this, &ExplodeAniAddCmd::slotAdjustTarget);
    connect(m_dialog, &ExplodeAniDlg::sigPreView, this, &ExplodeAniAddCmd::slotPreView);

    m_orbitLine = new CRubberPolyline;
    m_orbitLine->SetTempNodeType(vgx::CVisualNode::TEMP_AUXILIARY);
    m_cameraLine = new PathSymbol;
    m_cameraLine->Init(500);
    if (Viewer() && Viewer()->Scene()) {
        Viewer()->Scene()->GetRootNode()->AddChild(m_orbitLine.get());
        Viewer()->Scene()->GetRootNode()->AddChild(m_cameraLine.get());
    }
    loadCameraModel();
    slotUpdateRadius();
    return vgx::CMD_CONTINUE;
}

void ExplodeAniAddCmd::loadCameraModel()
{
    if (!Viewer() || !Viewer()->Scene()) return;
    const QString path = Singleton<Global>::instance()->appDir + QStringLiteral("Template/Camera.obj");
    vgx::CRefPtr<vgx::CGroupNode> model(
        vgx::CModelLoader::LoadModel(vgx::CModelLoader::FORMAT_OBJ, path, false, false, true, 1.0f, nullptr, nullptr, false));
    // Without the model the command still works: m_cameraModel stays empty and its users check for
    // that.
    if (!model) return;
    // An auxiliary node: out of zoom-all and the scene's safe box.
    model->AddFlag(0);
    Viewer()->Scene()->GetRootNode()->AddChild(model.get());
    const vgx::CVec3f c = model->GetBoundingBox().Center();
    // Scales by 100 about the centre c instead of the origin: a point p goes to 100p - 99c, so c
    // itself stays put. The rotation, a little over 90 degrees about x, also turns about c.
    vgx::CMatrix4f scale = vgx::CMatrix4f::Scaling({100, 100, 100});
    scale.SetTranslation(c * -99.0f);
    m_cameraModelBase = vgx::CMatrix4f::Rotation(1.59f, vgx::CVec3f(1, 0, 0), c) * scale;
    model->SetTransform(m_cameraModelBase);
    // Measured after the base transform is set. slotUpdateRadius pitches the model about this
    // lowered point and shifts it by the distance from here to the camera position.
    m_cameraModelRef = model->GetBoundingBox().Center();
    m_cameraModelRef.z -= 500;
    vgx::CRefPtr<vgx::CStateSet> state(new vgx::CStateSet);
    state->SetMaterial(vgx::CColor(50, 50, 50, 255));
    state->SetLightingEnabled(true);
    state->SetFaceMode(2);
    state->SetLightModelTwoSided(false);
    model->SetNodeStateSet(state.get());
    m_cameraModel = model.get();
}

void ExplodeAniAddCmd::OnActivate(bool active)
{
    vgx::CNavigateCmd::OnActivate(active);
}

int ExplodeAniAddCmd::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

// Redraws all guides from m_target and the dialog's radius and height. The height is an absolute
// z, not a distance above the target, so moving the target vertically changes the pitch but not
// the level of the orbit.
void ExplodeAniAddCmd::slotUpdateRadius()
{
    if (!m_dialog) return;
    const float r = float(m_dialog->cameraRadius()), h = float(m_dialog->cameraHeight());
    m_orbitPoints.clear();
    m_cameraLinePoints.clear();
    const vgx::CVec3f s(m_target.x + r, m_target.y, h);
    m_orbitPoints.push_back(s);
    m_cameraLinePoints.push_back(s);
    if (m_cameraModel) {
        // The cosine reduces to radius / distance. With radius 300, height 500 and a target at z =
        // 100, q is 90000 and e is -400, giving 90000 / (500 * 300) = 0.6 and a pitch of about
        // 0.93 radians, negated because the camera is above the target.
        const float q = (m_target.x - s.x) * (m_target.x - s.x) + (m_target.y - s.y) * (m_target.y - s.y);
        const float e = m_target.z - h;
        float cosine = q / std::sqrt((e * e + q) * q);
        // A camera on the point itself (radius 0) looks level.
        if (!std::isfinite(cosine)) cosine = 1;
        // The clamp keeps a cosine that rounding pushed just past 1 from turning acos into NaN.
        float pitch = std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
        if (e < 0) pitch = -pitch;
        m_cameraModel->SetTransform(m_cameraModelBase * vgx::CMatrix4f::Rotation(pitch, vgx::CVec3f(0, 1, 0), m_cameraModelRef) *
                                    vgx::CMatrix4f::Translation(s - m_cameraModelRef));
    }
    // One degree about the vertical through the target. Each point is turned from the one before,
    // so 360 steps after the start give 361 points and bring the line back to its beginning.
    const vgx::CMatrix4f degree = vgx::CMatrix4f::Rotation(0.01745329238f, vgx::CVec3f(0, 0, 1), {m_target.x, m_target.y, h});
    for (int i = 0; i < 360; ++i) m_orbitPoints.push_back(degree.TransformPoint(m_orbitPoints.back()));
    m_cameraLinePoints.push_back(m_target);
    if (m_cameraLine) m_cameraLine->Update(m_cameraLinePoints, vgx::CColor::Orange);
    if (m_orbitLine) m_orbitLine->setPoints(m_orbitPoints, false, vgx::CColor::Red, true);
    // Created on the first call and reused afterwards; it is moved to m_target each time, so the
    // handle and the guides agree.
    if (!m_targetHandle) {
        m_targetHandle = new ModelMoveHandler;
        m_targetHandle->attachViewer(Viewer());
    }
    m_targetHandle->show();
    m_targetHandle->setPosition(m_target);
    if (Viewer()) Viewer()->SetDirty();
}

int ExplodeAniAddCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Esc does not end this command: pressing it brings back a dialog hidden by slotAdjustTarget,
    // and the key press goes no further.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27) {
        if (m_dialog && m_dialog->isHidden()) m_dialog->show();
        return vgx::CMD_CONTINUE;
    }
    return CCustomNavigateCmd::OnKeyEvent(event);
}

QAction *ExplodeAniAddCmd::execMenu()
{
    return m_menu->exec(QCursor::pos());
}

int ExplodeAniAddCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        // The menu blocks until it closes and gives null when dismissed without a choice.
        if (QAction *chosen = execMenu()) emit chosen->toggled(true);
        return vgx::CMD_CONTINUE;
    }
    // The target handle gets the event before navigation does; whatever it declines still turns,
    // pans or zooms the view.
    if (handleTargetMouse(event)) return vgx::CMD_CONTINUE;
    return CCustomNavigateCmd::OnMouseEvent(event);
}

// Returns true when the event was used for the handle. A press stores the picked point and the
// handle position, moves work from those two, and the release ends the drag.
bool ExplodeAniAddCmd::handleTargetMouse(const vgx::CMouseEventArgs &event)
{
    if (!m_targetHandle || !Viewer()) return false;
    const bool left = event.IsLeftButtonDown();
    switch (event.Type()) {
    case vgx::CEventArgs::EVT_MOUSE_DOWN: {
        if (!left) return false;
        m_dragHandleId = m_targetHandle->handleOf(Viewer()->PickObject(event.X, event.Y, nullptr, nullptr, 1));
        vgx::CVec3f p;
        // HandleNone is tested first, so a press beside the handle asks for no drag plane and goes
        // on to navigation.
        if (m_dragHandleId == HandleNone ||
            !GizmoHandler::dragPlanePoint(Viewer(), event.X, event.Y, m_dragHandleId, m_targetHandle->frame(), p))
            return false;
        m_pickAtPress = p;
        m_handlePosAtPress = m_targetHandle->position();
        m_draggingTarget = true;
        return true;
    }
    case vgx::CEventArgs::EVT_MOUSE_MOVE: {
        if (event.HeldButtons() != 0) {
            vgx::CVec3f p;
            if (!left || !m_draggingTarget ||
                !GizmoHandler::dragPlanePoint(Viewer(), event.X, event.Y, m_dragHandleId, m_targetHandle->frame(), p))
                return false;
            // The shift is measured from the press, not from the last move, so rounding does not
            // add up. A handle pressed at (10,0,0) with a delta of (7,0,0) stands at (17,0,0),
            // however many moves led there.
            m_targetHandle->setPosition(
                m_handlePosAtPress + GizmoHandler::dragDelta(m_dragHandleId, m_targetHandle->frame(), m_pickAtPress, p));
            m_target = m_targetHandle->position();
            slotUpdateRadius();
            Viewer()->SetDirty();
            return true;
        }
        if (!m_targetHandle->isShown()) return false;
        const int code = m_targetHandle->hoverHandle(event.X, event.Y, 1.5f);
        // An unchanged highlight needs no redraw, and the move is left to navigation.
        if (code == m_targetHandle->highlightedHandle()) return false;
        m_targetHandle->setHighlightedHandle(code);
        Viewer()->SetDirty();
        return true;
    }
    case vgx::CEventArgs::EVT_MOUSE_UP:
        if (!left || !m_draggingTarget) return false;
        m_draggingTarget = false;
        m_target = m_targetHandle->position();
        slotUpdateRadius();
        return true;
    default: return false;
    }
}

void ExplodeAniAddCmd::setPreviewNodesVisible(bool on)
{
    if (m_cameraModel) m_cameraModel->SetVisible(on);
    if (m_cameraLine) m_cameraLine->SetVisible(on);
    if (m_orbitLine) m_orbitLine->SetVisible(on);
    if (m_targetHandle) {
        if (on)
            m_targetHandle->show();
        else
            m_targetHandle->hide();
    }
}

void ExplodeAniAddCmd::startPlaying()
{
    // togglePlay flips the state, so calling it while already playing would stop playback;
    // stopPlaying needs the opposite test for the same reason.
    if (m_editHost && !AniDriver::instance().isPlaying()) m_editHost->togglePlay();
}

void ExplodeAniAddCmd::stopPlaying()
{
    if (m_editHost && AniDriver::instance().isPlaying()) m_editHost->togglePlay();
}

void ExplodeAniAddCmd::slotReturnPanel()
{
    if (m_dialog) m_dialog->show();
}

void ExplodeAniAddCmd::slotAdjustTarget()
{
    setPreviewNodesVisible(true);
    // Previewed actions were built around the old target, so they are taken back before it can
    // move. Playback stops first, so that it is not running over actions being removed.
    if (m_generated) {
        stopPlaying();
        AniActionManager::instance()->undoWithoutRedo();
        m_generated = false;
    }
    if (m_dialog) m_dialog->hide();
}

void ExplodeAniAddCmd::slotPreView(bool preView)
{
    if (preView) {
        generateExplodeAnimation();
        startPlaying();
        // Hides the guides and the handle, so they do not stand in the played scene; leaving the
        // preview shows them again.
        setPreviewNodesVisible(false);
        return;
    }
    if (m_generated) {
        stopPlaying();
        AniActionManager::instance()->undoWithoutRedo();
        m_generated = false;
    }
    setPreviewNodesVisible(true);
}

void ExplodeAniAddCmd::slotFinish()
{
    if (m_generated) stopPlaying();
    // A result of 1 is QDialog::Accepted. The animation is then generated anew even after a
    // preview, so it matches the dialog's final values; any other result undoes what a preview
    // left.
    if (m_dialog && m_dialog->result() == 1) {
        generateExplodeAnimation();
    } else if (m_generated) {
        AniActionManager::instance()->undoWithoutRedo();
        m_generated = false;
    }
    // Ended as finished from the dialog, outside the view's events: the view
    // starts the selection again itself.
    if (m_page && m_page->viewerWidget()) m_page->viewerWidget()->stopCurrentCommand(vgx::CMD_FINISHED);
}

void ExplodeAniAddCmd::generateExplodeAnimation()
{
    if (!m_dialog) return;
    AniActionManager *doc = AniActionManager::instance();
    // Takes back the previous result first, so repeated previews replace the animation instead of
    // stacking up.
    if (m_generated) doc->undoWithoutRedo();
    const uint32_t t0 = uint32_t(m_startTime);
    const vgx::CVec3f target = m_target;
    doc->applyAt(t0, true, true, false);
    // Stays set until clearPositionEditBusy at the end; a new early return in between would have
    // to clear it too.
    positionEditBusy = true;

    auto *group = new AniAction(AniKindPlain);
    group->setGroup(true);
    group->setName(QStringLiteral("<一键动画>"));
    group->setParentId(0);
    // The group is added before its children because they need the id returned here as their
    // parent.
    const uint32_t groupId = doc->addAction(group, true);
    const bool merging = doc->isUndoMerging();
    // The other methods take a generation back with a single undoWithoutRedo, which relies on the
    // children and camera keys being merged into one step. Merging that was already on is left on
    // at the end.
    if (!merging) doc->setUndoMerging(true);

    const vgx::CVec3f direction = m_dialog->explodeDirection();
    const int tolerance = m_dialog->tolerance();
    const float ratio = float(m_dialog->explodeRate());
    const uint32_t stay = uint32_t(std::max(0, m_dialog->stopTime()));
    const uint32_t bandTime = uint32_t(std::max(0, m_dialog->timeLast()));
    const bool fade = m_dialog->isFadeInOut();

    // Distance bands from the explosion point, nearest first.
    std::map<int, AniNodeList> bands;
    for (const AniNodePtr &node : m_targetNodes) {
        // The distance is cut to a whole number and divided by the tolerance: at 100, distances of
        // 30 and 99.6 share band 0 and 250 falls in band 2. A tolerance of 0 gives each whole
        // distance its own band.
        int key = int((doc->nodeCenter(node, 0) - target).Length());
        if (tolerance != 0) key /= tolerance;
        bands[key].push_back(node);
    }
    auto newChild = [&](AniAction *a) {
        a->setParentId(groupId);
        a->setName(QStringLiteral("<新动作>"));
        return a;
    };
    std::vector<AniAction *> explode, fadeOut, assemble;
    uint32_t end = t0;
    uint32_t band = 0;
    for (const auto &entry : bands) {
        for (const AniNodePtr &node : entry.second) {
            // The shift is proportional to the distance from the target: with a ratio of 0.5, a
            // node 100 away moves 50 further out. A direction such as (0,0,1) keeps just the
            // vertical part, while a zero vector leaves the shift whole.
            vgx::CVec3f d = (doc->nodeCenter(node, 0) - target) * ratio;
            if (direction.SquaredLength() > 1.4210855e-14f) d = d.Mul(direction);
            auto *out = new AniActionTransfrom;
            out->setAniType(AniKindMove);
            newChild(out)->setRelatedNodes({node});
            out->setTransformKey(offsetKey(t0, {0, 0, 0}));
            out->setTransformKey(offsetKey(t0 + 2000, d));
            explode.push_back(out);
            if (fade) {
                auto *hide = new AniActionFadeOut;
                newChild(hide)->setRelatedNodes({node});
                hide->setTransparencies(255, 0, false);
                hide->setKeyFrame(emptyKey(t0 + 2000));
                hide->setKeyFrame(emptyKey(t0 + 3000));
                fadeOut.push_back(hide);
                auto *show = new AniActionFadeIn;
                newChild(show)->setRelatedNodes({node});
                show->setTransparencies(0, 255, false);
                // Times are in milliseconds. With fading, stay 500 and bandTime 1000, band 1 fades
                // in from t0 + 4500 to t0 + 5500 and moves back from then until t0 + 6500, so a
                // node is fully visible before it returns.
                const uint32_t at = band * bandTime + stay + t0 + 3000;
                show->setKeyFrame(emptyKey(at));
                show->setKeyFrame(emptyKey(at + 1000));
                assemble.push_back(show);
            }
            auto *back = new AniActionTransfrom;
            back->setAniType(AniKindMove);
            newChild(back)->setRelatedNodes({node});
            const uint32_t u = band * bandTime + stay + (fade ? 4000 : 2000) + t0;
            // The return is relative to the exploded position: it runs from no shift to -d, which
            // cancels the d of the first move.
            back->setTransformKey(offsetKey(u, {0, 0, 0}));
            back->setTransformKey(offsetKey(u + bandTime, -d));
            assemble.push_back(back);
            end = u + bandTime;
        }
        // Counts the bands in use, not their keys, so a gap between distances adds no waiting
        // time.
        ++band;
    }
    // Added after the loop, so the node centres above were measured without the new moves in the
    // document. The order is all explosions, then fade-outs, then the return actions.
    for (const auto *list : {&explode, &fadeOut, &assemble})
        for (AniAction *a : *list) doc->addAction(a, true);

    if (vgx::CCamera *camera = Viewer() ? Viewer()->GetCamera() : nullptr) {
        // The live camera is borrowed to work out the direction and up vectors of both keys
        // through LookAt, so its own view is saved here and put back below.
        const vgx::CVec3f savedPos = camera->Position(), savedDir = camera->Direction(), savedUp = camera->UpDirection();
        vgx::CVec3f v(savedPos.x - target.x, savedPos.y - target.y, 0);
        GlobalUtils::normalizeVector3f(v, 1.1920929e-7f);
        const float r = float(m_dialog->cameraRadius()), h = float(m_dialog->cameraHeight());
        // The orbit starts on the side of the target where the user is looking from, at the
        // dialog's radius and height.
        const vgx::CVec3f p(target.x + r * v.x, target.y + r * v.y, h);
        camera->LookAt(p, target, {0, 0, 1});
        TransformKey view;
        initTransformKey(view, true);
        view.time = t0;
        view.locationTransform.position = p;
        view.locationTransform.axis1 = camera->Direction();
        view.locationTransform.axis2 = camera->UpDirection();
        if (AniAction *cameraAction = doc->cameraAction()) {
            KeyFrame frame;
            view.toKeyFrame(frame);
            frame.data["CameraSpeed"] = m_dialog->cameraSpeed();
            frame.data["CameraHeight"] = m_dialog->cameraHeight();
            frame.data["CameraRadius"] = m_dialog->cameraRadius();
            // Despite its key, this entry stores the target position as "x,y,z".
            frame.data["CameraDir"] =
                QStringLiteral("%1,%2,%3").arg(double(target.x)).arg(double(target.y)).arg(double(target.z)).toStdString();
            cameraAction->setKeyFrame(frame);
            // Whole seconds plus one: 6500 ms counts as 7, which at a speed of 3 degrees per
            // second gives 21 degrees, turned into about 0.37 radians below.
            const int seconds = int((end - t0) / 1000 + 1);
            const float angle = float(m_dialog->cameraSpeed() * seconds) * 0.0174532922222222f;
            vgx::CVec3f flat = p - target;
            // Turning just the horizontal part and then setting z to h keeps the end position on
            // the same circle as the start.
            flat.z = 0;
            vgx::CVec3f p2 = target + vgx::CMatrix4f::Rotation(angle, vgx::CVec3f(0, 0, 1)).TransformVector(flat);
            p2.z = h;
            camera->LookAt(p2, target, {0, 0, 1});
            view.time = end;
            view.locationTransform.position = p2;
            view.locationTransform.axis1 = camera->Direction();
            view.locationTransform.axis2 = camera->UpDirection();
            view.toKeyFrame(frame);
            cameraAction->setKeyFrame(frame);
        }
        camera->SetPosition(savedPos);
        camera->SetUpDirection(savedUp, true);
        camera->SetDirection(savedDir);
        // Drops the change mark left by the temporary moves, as the view is back where it was.
        camera->ClearDirty();
    }

    if (!merging) doc->setUndoMerging(false);
    // Shows the scene at the start time again, now with the new actions in the document, while
    // positionEditBusy is still set.
    doc->applyAt(t0, true, true, false);
    m_generated = true;
    clearPositionEditBusy();
}
