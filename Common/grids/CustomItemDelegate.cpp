/*
 * Gives the hint frames handed to the delegate an opaque white background through a style sheet; a
 * null frame is ignored.
 */
#include "CustomItemDelegate.h"

#include "XToolTipFrame.h"

CustomItemDelegate::CustomItemDelegate(QObject *parent)
    : KorvanDefaultItemDelegate(parent)
{
}

void CustomItemDelegate::initToolTip(XToolTipFrame *frame)
{
    if (frame)
        frame->setStyleSheet(QStringLiteral("background-color: rgba(255,255, 255, 255);"));
}
