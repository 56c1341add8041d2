#pragma once

#include "KorvanDefaultItemDelegate.h"

// Delegate of the transparent grid: white, opaque hint frames.
class CustomItemDelegate : public KorvanDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit CustomItemDelegate(QObject *parent = nullptr);

    void initToolTip(XToolTipFrame *frame) override;
};
