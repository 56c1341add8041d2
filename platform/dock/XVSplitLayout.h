#pragma once
// Children one above the other, top to bottom.
#include "XDockLayout.h"

class XVSplitLayout : public XDockLayout
{
    Q_OBJECT
public:
    explicit XVSplitLayout(QObject *parent = nullptr) : XDockLayout(VerticalSplit, parent) {}
};
