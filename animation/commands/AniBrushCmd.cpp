/*
 * Copies the animation actions of one element onto others. The start of the command takes the
 * single selected element as source and empties the selection, which from then on collects the
 * targets; a right press hands both to the action manager. Other mouse input is handled as plain
 * selection.
 */
#include "AniBrushCmd.h"

#include "AniCommandHost.h"
#include "ModelViewerWidget.h"

#include <AniActionManager.h>
#include <ViewerMenuLock.h>

AniBrushCmd::AniBrushCmd() = default;

AniBrushCmd::~AniBrushCmd() = default;

bool AniBrushCmd::Initial(int mode, void *context)
{
    m_host = static_cast<AniCommandHost *>(context);
    ModelViewerWidget *view = m_host ? m_host->viewerWidget() : nullptr;
    if (view) {
        // Read before the clear below. With none or several selected the source stays null, and a
        // right press copies nothing.
        const QVector<CSceneNodePtr> selected = view->selectionSet().selectedNodes();
        if (selected.size() == 1)
            m_source = selected.front();
        view->selectionSet().clear();
    }
    return AniSelectCommand::Initial(mode, view);
}

void AniBrushCmd::OnActivate(bool active)
{
    SelectCommand::OnActivate(active);
    if (owner())
        owner()->changeCursor(ViewerBase::CURSOR_POINTING);
}

int AniBrushCmd::OnMouseEvent(const vgx::CMouseEventArgs &event)
{
    if (event.Type() != vgx::CEventArgs::EVT_MOUSE_DOWN || event.Buttons != vgx::CMouseEventArgs::BTN_RIGHT)
        return AniSelectCommand::OnMouseEvent(event);
    if (m_source && owner()) {
        AniNodeList targets;
        for (const CSceneNodePtr &node : owner()->selectionSet().selectedNodes())
            targets.push_back(node);
        if (!targets.empty())
            AniActionManager::instance()->copyActionsToNodes(m_source.get(), targets);
    }
    ViewerMenuLock::m_lock = 2; // no context menu after the copy
    return vgx::CMD_FINISHED;
}

int AniBrushCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    // Caught here because the base class only clears the selection on Esc and carries on.
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        return vgx::CMD_CANCELLED;
    return AniSelectCommand::OnKeyEvent(event);
}
