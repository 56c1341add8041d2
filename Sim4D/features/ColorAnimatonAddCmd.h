#pragma once
// Viewer command "ColorAnimation": adds or edits a colour feature animation of the
// viewport. Its dialog picks the elements in the viewport ("选取图元…"
// hides it; a right press brings it back with the selection) and writes
// the row on OK.
#include "ColorAnimatonAddDlg.h"
#include "PickingAnimationCmd.h"

class ColorAnimatonAddCmd : public PickingAnimationCmd
{
    Q_OBJECT
public:
    ColorAnimatonAddCmd();
    ~ColorAnimatonAddCmd() override;

    ColorAnimatonAddDlg *dialog() const { return static_cast<ColorAnimatonAddDlg *>(pickingDialog()); }

protected:
    PickingAnimationDlg *createDialog() const override;
};
