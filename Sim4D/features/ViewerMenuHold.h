#pragma once
// Keeps the viewers' own context menu shut while it lives (the viewer
// lock's "menu open" state); the former state comes back afterwards.
#include <ViewerMenuLock.h>

class ViewerMenuHold
{
public:
    ViewerMenuHold() : m_previous(ViewerMenuLock::m_lock) { ViewerMenuLock::m_lock = 1; }
    ~ViewerMenuHold() { ViewerMenuLock::m_lock = m_previous; }
    ViewerMenuHold(const ViewerMenuHold &) = delete;
    ViewerMenuHold &operator=(const ViewerMenuHold &) = delete;

private:
    int m_previous;
};
