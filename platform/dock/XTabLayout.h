#pragma once
// Leaves stacked as tabs of one place.
#include "XDockLayout.h"

class XTabLayout : public XDockLayout
{
    Q_OBJECT
public:
    explicit XTabLayout(QObject *parent = nullptr) : XDockLayout(Tabs, parent) {}
    // Index of the tab shown after the layout is applied.
    int current = 0;
};
