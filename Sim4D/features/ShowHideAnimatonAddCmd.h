#pragma once
// Viewer command "ShowHideAnimation": adds or edits a show/hide feature animation of the
// viewport. Its dialog picks the elements in the viewport ("选取图元…"
// hides it; a right press brings it back with the selection) and writes
// the row on OK.
#include "ShowHideAnimatonAddDlg.h"
#include "PickingAnimationCmd.h"
#include "ViewerMenuHold.h"

class ShowHideAnimatonAddCmd : public PickingAnimationCmd
{
    Q_OBJECT
public:
    ShowHideAnimatonAddCmd();
    ~ShowHideAnimatonAddCmd() override;

    ShowHideAnimatonAddDlg *dialog() const { return static_cast<ShowHideAnimatonAddDlg *>(pickingDialog()); }

protected:
    PickingAnimationDlg *createDialog() const override;

private:
    ViewerMenuHold m_menuHold;
};
