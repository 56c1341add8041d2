#pragma once
#include "AniSelectCommand.h"

#include <cstdint>
#include <memory>

class AniAction;
class AniActionEditDlg;
class AniCommandHost;

// "AniActionEdit": a new plain action named in its dialog and bound to
// elements picked in the view, inside the group current in the action
// editor (top level beside any other action). The dialog's pick button
// hides it while the user selects as with "AniSelect"; a right press
// brings it back. OK with a name registers the action (one undo step),
// Cancel or closing clears the selection; both end the command. The user
// data is the AniCommandHost of the page whose key-frame editor starts it.
class AniActionEditCmd : public AniSelectCommand
{
    Q_OBJECT
public:
    AniActionEditCmd();
    ~AniActionEditCmd() override;

    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int OnMouseEvent(const vgx::CMouseEventArgs &event) override;

    AniActionEditDlg *dialog() const { return m_dialog.get(); }
    bool isPicking() const { return m_picking; }

public slots:
    void slotFinish();
    void slotSelEdo();

private:
    std::unique_ptr<AniActionEditDlg, void (*)(AniActionEditDlg *)> m_dialog;
    bool m_picking = false;
    AniCommandHost *m_host = nullptr;
    AniAction *m_action = nullptr;
    uint32_t m_parentId = 0;
    bool m_finishing = false;
};
