/*
 * Supplies the show/hide dialog to the picking cycle of the base class.
 */
#include "ShowHideAnimatonAddCmd.h"

ShowHideAnimatonAddCmd::ShowHideAnimatonAddCmd() = default;

ShowHideAnimatonAddCmd::~ShowHideAnimatonAddCmd() = default;

PickingAnimationDlg *ShowHideAnimatonAddCmd::createDialog() const
{
    return new ShowHideAnimatonAddDlg;
}
