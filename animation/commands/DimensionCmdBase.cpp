/*
 * Picks points on the model under the cursor and turns finished points into a dimension action.
 * Initial stores the host, and each mouse move runs updatePick. pickModelPoint leaves its result
 * in m_cursor and m_hitNormal, moved to a nearby vertex when snapping applies. The preview node
 * shows the dimension meanwhile and supplies the text that createAction puts into the new action.
 */
#include "DimensionCmdBase.h"

#include "AniCommandHost.h"
#include "PickNodeFilter.h"
#include "SnapToNearestVertex.h"

#include <AniActionDim.h>
#include <AniActionManager.h>
#include <CSphereNode.h>
#include <DistDimensionNode.h>
#include <VisualNodeAni.h>

#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <cmath>

namespace {

constexpr uint32_t kDimensionSpanMs = 5000;

} // namespace

DimensionCmdBase::DimensionCmdBase(int kind, SnapRule rule) : m_kind(kind), m_snapRule(rule), m_filter(new PickNodeFilter)
{
}

// The marker hangs under the scene's root, so it must be taken out here or it would stay in the
// view after the command is gone. The redraw comes last, when both marker and preview have left
// the scene.
DimensionCmdBase::~DimensionCmdBase()
{
    if (m_snapMarker && m_snapMarker->GetParent())
        if (auto *parent = dynamic_cast<vgx::CGroupNode *>(m_snapMarker->GetParent()))
            parent->RemoveChild(m_snapMarker.get());
    m_preview.reset(); // takes its nodes out of the scene
    if (Viewer())
        Viewer()->SetDirty();
}

bool DimensionCmdBase::Initial(int mode, void *context)
{
    // The cast is unchecked, so the context must be an AniCommandHost pointer or null;
    // createAction tests for null.
    m_host = static_cast<AniCommandHost *>(context);
    return vgx::CNavigateCmd::Initial(mode, context);
}

int DimensionCmdBase::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    return vgx::CMD_CONTINUE;
}

void DimensionCmdBase::OnActivate(bool active)
{
    hideSnapMarker();
    if (Viewer())
        Viewer()->SetDirty();
    vgx::CNavigateCmd::OnActivate(active);
}

int DimensionCmdBase::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

int DimensionCmdBase::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        return vgx::CMD_CANCELLED;
    return UICommand::OnKeyEvent(event);
}

int DimensionCmdBase::RightMouseDown(const vgx::CMouseEventArgs &)
{
    return vgx::CMD_CANCELLED;
}

int DimensionCmdBase::LeftMouseUp(const vgx::CMouseEventArgs &)
{
    return vgx::CMD_CONTINUE;
}

int DimensionCmdBase::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    UICommand::OnMouseMove(event);
    updatePick(event.X, event.Y);
    return vgx::CMD_CONTINUE;
}

void DimensionCmdBase::hideSnapMarker()
{
    if (m_snapMarker)
        m_snapMarker->SetVisible(false);
}

void DimensionCmdBase::addToSceneRoot(vgx::CSceneNode *node)
{
    // A node that already has a parent is left where it is, so repeated calls do not add it twice.
    if (Scene() && node && !node->GetParent())
        Scene()->GetRootNode()->AddChild(node);
}

// Returns false when there is no viewer or the front hit is not a VisualNodeAni; m_cursor and
// m_hitNormal then keep their old values. A failed snap still returns true, with the plain surface
// point.
bool DimensionCmdBase::pickModelPoint(int x, int y)
{
    vgx::CViewer *viewer = Viewer();
    if (!viewer)
        return false;
    hideSnapMarker();
    viewer->SetDirty();
    const std::vector<vgx::RaySceneQueryResult> hits = viewer->PickObjectEX(x, y, true, 1, m_filter.get(), 1, nullptr);
    if (hits.empty() || !dynamic_cast<VisualNodeAni *>(hits.front().node))
        return false;
    m_cursor = hits.front().point;
    m_hitNormal = hits.front().normal;
    m_hitNormal.Normalize();

    if (AniActionManager::instance()->snapMode() != 1)
        return true;
    vgx::CVec3f v = m_cursor;
    if (!snapToNearestVertex(hits.front().node, v))
        return true;
    const vgx::CVec3f s = viewer->WorldToScreen(v);
    const double dx = double(s.x) - x, dy = double(s.y) - y;
    const double d2 = dx * dx + dy * dy;
    // The distance is measured in screen pixels between cursor and vertex. Under the squared rule
    // an offset of (3, 0) gives 9 and snaps, while (3, 1) gives 10 and does not. The other rule
    // cuts to whole pixels, so 21.9 still snaps and 22 does not.
    const bool snaps = m_snapRule == SnapSquaredBelow10 ? d2 < 10.0 : int(std::sqrt(d2)) < 22;
    if (!snaps)
        return true;
    // Just the position moves to the vertex; m_hitNormal stays that of the surface point that was
    // hit.
    m_cursor = v;
    if (!m_snapMarker) {
        m_snapMarker = new CSphereNode;
        m_snapMarker->SetTempNodeType(vgx::CVisualNode::TEMP_AUXILIARY);
        addToSceneRoot(m_snapMarker.get());
    }
    m_snapMarker->setSphere(v, viewer->WorldEpsilon(v, 5));
    return true;
}

void DimensionCmdBase::ensurePreview(bool attach)
{
    if (!m_preview)
        m_preview.reset(new DistDimensionNode(m_kind));
    // Creating and attaching are separate, so a preview made without a viewer can be attached by a
    // later call.
    if (attach && !m_preview->viewer() && Viewer())
        m_preview->attach(Viewer());
}

DimensionCmdBase::PreviewLook DimensionCmdBase::previewLook(const QString &content) const
{
    PreviewLook look;
    look.content = content;
    // While an existing dimension is being adjusted, its own text, colour and font size replace
    // the caller's content. If the current action is not a dimension, the content passed in and
    // the default look remain.
    if (m_adjusting)
        if (AniActionDim *dim = currentDimension()) {
            look.content = dim->content();
            look.colour = dim->color();
            look.fontSize = dim->fontSize();
        }
    return look;
}

AniActionDim *DimensionCmdBase::currentDimension()
{
    return dynamic_cast<AniActionDim *>(AniActionManager::instance()->currentAction());
}

AniActionDim *DimensionCmdBase::createAction(const std::vector<vgx::CVec3f> &points)
{
    AniActionManager *doc = AniActionManager::instance();
    if (m_host)
        m_host->blockViewSignals(true);
    const uint32_t t = doc->currentTime();
    // The action starts at the current time and spans 5000 ms: from time 2000 it runs to 7000.
    auto *action = new AniActionDim(t, t + kDimensionSpanMs, m_preview ? m_preview->content() : QString(), points);
    action->setAniType(m_kind);
    uint32_t parent = 0;
    if (AniAction *current = doc->currentAction())
        parent = current->isGroup() ? current->id() : current->parentId();
    action->setParentId(parent);
    action->setName(QStringLiteral("<新动作>"));
    doc->addAction(action, true);
    if (m_host) {
        m_host->selectAniAction(action->id(), 1);
        m_host->blockViewSignals(false);
        m_host->updateAniActionUI();
    }
    return action;
}
