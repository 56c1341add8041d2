/*
 * Turns clicks, bands and Esc in the view into calls on a ChildHighlightTarget. OnMouseEvent
 * stores the Ctrl and Shift state, which the two pick methods read to choose between replace, add
 * and remove. A picked node is not highlighted itself: its parent group, which carries the element
 * id, is handed on instead. The command keeps no list of its own, so the owner alone knows what is
 * highlighted.
 */
#include "ChildEdoSelectCmd.h"

#include <vgx/CEventArgs.h>
#include <vgx/CGroupNode.h>
#include <vgx/CViewer.h>
#include <vgx/CVisualNode.h>
#include <vgx/EnCommandResult.h>

ChildEdoSelectCmd::ChildEdoSelectCmd() = default;

ChildEdoSelectCmd::~ChildEdoSelectCmd() = default;

bool ChildEdoSelectCmd::Initial(int mode, void *param)
{
    (void)mode;
    // A void pointer must be cast back to the very type it was made from, so callers have to pass
    // a ChildHighlightTarget pointer, not a pointer to the window class.
    m_pOwner = static_cast<ChildHighlightTarget *>(param);
    return true;
}

int ChildEdoSelectCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    // Stored before the base class runs, so that a pick made while it handles this event sees the
    // current keys.
    m_bCtrlDown = event.IsCtrlDown();
    m_bShiftDown = event.IsShiftDown();
    return vgx::CSelectCmd::OnMouseEvent(event);
}

int ChildEdoSelectCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27) {
        if (m_pOwner)
            m_pOwner->clearHighlight();
        return vgx::CMD_CONTINUE;
    }
    // Other keys go straight to CCommand, past any key handling of CSelectCmd.
    return vgx::CCommand::OnKeyEvent(event);
}

namespace {

vgx::CGroupNode *groupParent(vgx::CSceneNode *node, quint64 *id)
{
    vgx::CGroupNode *parent = node ? node->GetParent() : nullptr;
    if (!parent)
        return nullptr;
    *id = parent->Tag().GetObjID();
    // Id 0 counts as no element, so such a parent is treated like a missing one.
    return *id ? parent : nullptr;
}

} // namespace

// Passes true for the row marking, so the list follows a pick made in the view.
void ChildEdoSelectCmd::addPicked(vgx::CSceneNode *node)
{
    quint64 id = 0;
    if (vgx::CGroupNode *parent = groupParent(node, &id))
        if (m_pOwner)
            m_pOwner->highlightChild(id, vgx::CRefPtr<vgx::CSceneNode>(parent), true);
}

void ChildEdoSelectCmd::removePicked(vgx::CSceneNode *node)
{
    quint64 id = 0;
    if (vgx::CGroupNode *parent = groupParent(node, &id))
        if (m_pOwner)
            m_pOwner->unhighlightChild(id, vgx::CRefPtr<vgx::CSceneNode>(parent));
}

void ChildEdoSelectCmd::PickObjectAtPt(const vgx::CVec2<int> &point)
{
    if (!m_pOwner)
        return;
    vgx::CSceneNode *picked = pickAt(point);
    if (!picked) {
        if (!m_bCtrlDown)
            m_pOwner->clearHighlight();
        return;
    }
    // Ctrl is tested first and wins when both keys are down.
    if (m_bCtrlDown) {
        addPicked(picked);
    } else if (m_bShiftDown) {
        removePicked(picked);
    } else {
        m_pOwner->clearHighlight();
        addPicked(picked);
    }
    redraw();
}

void ChildEdoSelectCmd::PickObjectsByRect(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2)
{
    if (!m_pOwner)
        return;
    const std::vector<vgx::CSceneNode *> picked = pickIn(corner1, corner2);
    // Unlike a click on nothing, an empty band leaves the highlight as it is.
    if (picked.empty())
        return;
    if (m_bCtrlDown) {
        for (vgx::CSceneNode *n : picked)
            addPicked(n);
    } else if (m_bShiftDown) {
        for (vgx::CSceneNode *n : picked)
            removePicked(n);
    } else {
        m_pOwner->clearHighlight();
        // Several picked nodes may share one parent, so the owner can get the same id more than
        // once in a band.
        for (vgx::CSceneNode *n : picked)
            addPicked(n);
    }
    redraw();
}

vgx::CSceneNode *ChildEdoSelectCmd::pickAt(const vgx::CVec2<int> &point)
{
    // Without a viewer the result is null, the same as a miss.
    return Viewer() ? Viewer()->PickObject(point.x, point.y, nullptr, nullptr, 1, nullptr) : nullptr;
}

std::vector<vgx::CSceneNode *> ChildEdoSelectCmd::pickIn(const vgx::CVec2<int> &corner1, const vgx::CVec2<int> &corner2)
{
    std::vector<vgx::CSceneNode *> out;
    if (Viewer())
        Viewer()->PickObject(corner1.x, corner1.y, corner2.x, corner2.y, out);
    return out;
}

void ChildEdoSelectCmd::redraw()
{
    SetDirty();
}
