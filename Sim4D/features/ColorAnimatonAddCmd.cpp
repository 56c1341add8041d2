/*
 * Creates the parentless colour dialog that dialog() later casts back to unchecked.
 */
#include "ColorAnimatonAddCmd.h"

ColorAnimatonAddCmd::ColorAnimatonAddCmd() = default;

ColorAnimatonAddCmd::~ColorAnimatonAddCmd() = default;

PickingAnimationDlg *ColorAnimatonAddCmd::createDialog() const
{
    return new ColorAnimatonAddDlg;
}
