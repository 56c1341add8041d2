#pragma once
#include <UICommand.h>

#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>

#include <cstdint>

class AniCommandHost;
class TextEntity;

// "SubtitleEditCmd": moves the current subtitle across the view. A
// translucent copy of it follows the mouse; each left click stores the
// copy's position in the subtitle (one undo step when it moved); Esc or
// the right button ends the command. The subtitle's own overlay is hidden
// meanwhile (a stored position shows it again).
class SubtitleEditCmd : public UICommand
{
    Q_OBJECT
public:
    SubtitleEditCmd();
    ~SubtitleEditCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    int OnMouseMove(const vgx::CMouseEventArgs &event) override;
    int LeftMouseDown(const vgx::CMouseEventArgs &event) override;
    int RightMouseDown(const vgx::CMouseEventArgs &event) override;

    TextEntity *ghost() const { return m_ghost.get(); }
    const vgx::CVec2f &ghostPosition() const { return m_ghostPos; }

private:
    vgx::CRefPtr<TextEntity> m_ghost;
    vgx::CVec2f m_ghostPos;
    AniCommandHost *m_host = nullptr;
    uint32_t m_subtitleId = 0;
};
