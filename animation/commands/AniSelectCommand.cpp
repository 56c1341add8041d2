#include "AniSelectCommand.h"

#include "AdjustLogoSizeDlg.h"
#include "ModelViewerWidget.h"

#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>

#include <QMenu>

#include <algorithm>

AniSelectCommand::AniSelectCommand() : m_navigation(new Navigation(this)) {}

AniSelectCommand::~AniSelectCommand() = default;

int AniSelectCommand::Navigation::GetNavMode(const vgx::CMouseEventArgs &event)
{
    return event.IsShiftDown() ? vgx::NAV_PAN : vgx::NAV_ORBIT;
}

bool AniSelectCommand::Initial(int mode, void *context)
{
    m_widget = static_cast<ModelViewerWidget *>(context);
    return SelectCommand::Initial(mode, context);
}

int AniSelectCommand::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (isMovingLogo()) {
        handleLogoMove(event);
        return vgx::CMD_CONTINUE;
    }
    m_ctrl = event.IsCtrlDown();
    m_shift = event.IsShiftDown();

    // Navigation: the wheel, and drags of the middle button.
    const auto type = event.Type();
    const bool middle = event.Buttons == vgx::CMouseEventArgs::BTN_MIDDLE;
    if (type == vgx::CEventArgs::EVT_MOUSE_WHEEL) {
        m_navigation->OnMouseEvent(event);
        return vgx::CMD_CONTINUE;
    }
    if (type == vgx::CEventArgs::EVT_MOUSE_DOWN && middle && !m_navigating && !IsDraggingRect()) {
        m_navigating = true;
        m_navigation->OnMouseEvent(event);
        return vgx::CMD_CONTINUE;
    }
    if (m_navigating) {
        if (type == vgx::CEventArgs::EVT_MOUSE_MOVE)
            m_navigation->OnMouseEvent(event);
        else if (type == vgx::CEventArgs::EVT_MOUSE_UP && middle) {
            m_navigation->OnMouseEvent(event);
            m_navigating = false;
        }
        return vgx::CMD_CONTINUE;
    }

    if (type == vgx::CEventArgs::EVT_MOUSE_MOVE && Viewer() && m_widget) {
        vgx::CVisualNode *hit = Viewer()->PickObject(event.X, event.Y, nullptr, NodeFilter(), 1, nullptr);
        m_widget->selectionSet().setHoverNode(CSceneNodePtr(hit));
    } else if (type == vgx::CEventArgs::EVT_MOUSE_UP && event.Buttons == vgx::CMouseEventArgs::BTN_RIGHT) {
        if (openLogoMenu(event))
            return vgx::CMD_CONTINUE;
    }
    return SelectCommand::OnMouseEvent(event);
}

int AniSelectCommand::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() != vgx::CEventArgs::EVT_KEY_DOWN || event.KeyCode != 27)
        return vgx::CCommand::OnKeyEvent(event);
    vgx::CSelectCmd::OnKeyEvent(event); // drops a rectangle being dragged
    if (m_widget) {
        if (m_widget->selectionSet().count() > 0)
            m_widget->setDirty();
        m_widget->selectionSet().clear();
    }
    if (isMovingLogo())
        endLogoMove(false);
    return vgx::CMD_CONTINUE;
}

void AniSelectCommand::applyPick(const QVector<CSceneNodePtr> &nodes)
{
    AniSelectionSet &set = m_widget->selectionSet();
    if (m_ctrl) {
        set.addNodes(nodes);
    } else if (m_shift) {
        set.removeNodes(nodes);
    } else {
        set.clear();
        set.addNodes(nodes);
    }
}

void AniSelectCommand::PickObjectAtPt(const vgx::CVec2<int> &point)
{
    if (!Viewer() || !m_widget)
        return;
    vgx::CVisualNode *hit = Viewer()->PickObject(point.x, point.y, nullptr, NodeFilter(), 1, nullptr);
    if (!hit)
        return; // a click into empty space keeps the selection
    applyPick({CSceneNodePtr(hit)});
    if (m_widget->selectionSet().count() > 0)
        m_widget->setDirty();
}

void AniSelectCommand::PickObjectsByRect(const vgx::CVec2<int> &c1, const vgx::CVec2<int> &c2)
{
    if (!Viewer() || !m_widget)
        return;
    std::vector<vgx::CSceneNode *> inside;
    Viewer()->PickObject(std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y),
                         inside, NodeFilter(), 1, nullptr);
    for (const vgx::CVec2<int> &corner : {c1, c2})
        if (vgx::CVisualNode *hit = Viewer()->PickObject(corner.x, corner.y, nullptr, NodeFilter(), 1, nullptr))
            inside.push_back(hit);
    QVector<CSceneNodePtr> nodes;
    for (vgx::CSceneNode *node : inside)
        if (node && std::none_of(nodes.begin(), nodes.end(), [&](const CSceneNodePtr &n) { return n.get() == node; }))
            nodes.append(CSceneNodePtr(node));
    if (nodes.isEmpty())
        return;
    applyPick(nodes);
    m_widget->setDirty();
}

int AniSelectCommand::viewHeight() const
{
    return ActiveViewport() ? ActiveViewport()->Height() : 0;
}

// Logos come with the overlay actions.
AniActionLogo *AniSelectCommand::currentLogo() const { return nullptr; }
bool AniSelectCommand::handleLogoMove(const vgx::CMouseEventArgs &) { return false; }
bool AniSelectCommand::openLogoMenu(const vgx::CMouseEventArgs &) { return false; }
void AniSelectCommand::endLogoMove(bool) {}
void AniSelectCommand::slotAdjustPos() {}
void AniSelectCommand::slotAdjustSize() {}
void AniSelectCommand::slotRemoveLogo() {}
void AniSelectCommand::slotWidthHeightChanged(int, int) {}
void AniSelectCommand::slotOk() {}
void AniSelectCommand::slotCancel() {}
