#pragma once
// Children side by side, left to right.
#include "XDockLayout.h"

class XHSplitLayout : public XDockLayout
{
    Q_OBJECT
public:
    explicit XHSplitLayout(QObject *parent = nullptr) : XDockLayout(HorizontalSplit, parent) {}
};
