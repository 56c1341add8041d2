#include "SubtitleEditCmd.h"
#include <AniActionKinds.h>

#include "AniCommandHost.h"
#include "ModelViewerWidget.h"

#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <TextEntity.h>

#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

namespace {

constexpr int kOverlayPart = 4;
constexpr int kGhostAlpha = 80;

vgx::CViewer *viewerOf(AniCommandHost *host)
{
    return host && host->viewerWidget() ? host->viewerWidget()->sceneViewer() : nullptr;
}

} // namespace

SubtitleEditCmd::SubtitleEditCmd() = default;

SubtitleEditCmd::~SubtitleEditCmd()
{
    // The viewport was given the copy in Initial, so it must be taken out of the overlays before
    // the reference is dropped; the redraw clears it from the screen.
    if (m_ghost) {
        if (ActiveViewport())
            ActiveViewport()->RemoveOverlayElement(m_ghost.get());
        SetDirty();
        m_ghost = nullptr;
    }
}

bool SubtitleEditCmd::Initial(int mode, void *context)
{
    m_host = static_cast<AniCommandHost *>(context);
    AniAction *current = AniActionManager::instance()->currentAction();
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(current);
    // With a current action of another kind the command still starts, but without a copy. A
    // subtitle that has no text entity makes it refuse to start.
    if (current && current->aniType() == AniKindSubtitle && subtitle) {
        TextEntity *own = subtitle->textEntity();
        if (!own)
            return false;
        own->SetVisible(kOverlayPart, false);
        // The id is kept instead of the pointer, so a click looks the action up afresh and does
        // nothing if it is no longer found.
        m_subtitleId = subtitle->id();
        vgx::CColor background = subtitle->backgroundColor();
        background.a = kGhostAlpha;
        m_ghost = new TextEntity(subtitle->position(), subtitle->content().toStdWString(), float(subtitle->fontSize()),
                                 subtitle->color(), background);
        if (vgx::CViewer *viewer = viewerOf(m_host)) {
            viewer->ActiveViewport()->AddOverlayElement(m_ghost.get());
            m_ghost->SetViewer(viewer);
        }
        m_ghost->SetTextAlpha(kGhostAlpha);
        m_ghost->SetOutline(own->HasOutline());
        m_ghost->SetVisible(kOverlayPart, true);
        // Starts at the stored position, so a click before any mouse move writes back the same
        // place.
        m_ghostPos = subtitle->position();
    }
    return vgx::CNavigateCmd::Initial(mode, context);
}

int SubtitleEditCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    return vgx::CMD_CONTINUE;
}

void SubtitleEditCmd::OnActivate(bool active)
{
    vgx::CNavigateCmd::OnActivate(active);
}

int SubtitleEditCmd::OnDeactivate(bool active)
{
    return vgx::CNavigateCmd::OnDeactivate(active);
}

int SubtitleEditCmd::OnKeyEvent(const vgx::CKeyEventArgs &event)
{
    if (event.Type() == vgx::CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
        return vgx::CMD_CANCELLED;
    return UICommand::OnKeyEvent(event);
}

int SubtitleEditCmd::OnMouseMove(const vgx::CMouseEventArgs &event)
{
    UICommand::OnMouseMove(event);
    vgx::CViewer *viewer = viewerOf(m_host);
    if (m_ghost && viewer) {
        const float w = float(viewer->ActiveViewport()->Width()), h = float(viewer->ActiveViewport()->Height());
        if (w > 0 && h > 0) {
            // Positions are fractions of the viewport with y counted from the bottom, while mouse
            // y runs from the top. In an 800 x 600 view the cursor at (200, 150) gives (0.25,
            // 0.75). The size test above avoids a division by zero.
            m_ghostPos = {float(event.X) / w, (h - float(event.Y)) / h};
            m_ghost->SetPos(m_ghostPos);
            m_host->viewerWidget()->setDirty();
        }
    }
    return vgx::CMD_CONTINUE;
}

int SubtitleEditCmd::LeftMouseDown(const vgx::CMouseEventArgs &)
{
    if (m_ghost)
        if (auto *subtitle = dynamic_cast<AniActionSubtitle *>(AniActionManager::instance()->action(m_subtitleId)))
            subtitle->setPosition(m_ghostPos);
    return vgx::CMD_FINISHED;
}

int SubtitleEditCmd::RightMouseDown(const vgx::CMouseEventArgs &)
{
    return vgx::CMD_CANCELLED;
}
