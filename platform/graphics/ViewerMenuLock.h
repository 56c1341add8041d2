#pragma once

// Shared lock of the viewers' own context menu: 0 free, 1 while a command's
// menu is open, 2 keeps the viewer's menu shut for the next right click
// (then back to 0).
struct ViewerMenuLock
{
    static int m_lock;
};
