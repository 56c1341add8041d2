/*
 * Splits mouse and key events into one method per button action, move, wheel turn and key action.
 * By default the left and middle buttons, moves and the wheel go to the base navigation, the right
 * button and ordinary keys do nothing, and Escape cancels the command.
 */
#include "UICommand.h"

using vgx::CEventArgs;
using vgx::CMouseEventArgs;

UICommand::UICommand(QObject *parent) : QObject(parent) {}

int UICommand::OnMouseEvent(const CMouseEventArgs &e)
{
    switch (e.Type()) {
    case CEventArgs::EVT_MOUSE_DOWN:
    // A double click counts as a press, so the second press of a pair also reaches the down
    // methods.
    case CEventArgs::EVT_MOUSE_DOUBLE_CLICK:
        // Compared for equality: a value other than these three ends in CMD_CONTINUE.
        if (e.Buttons == CMouseEventArgs::BTN_LEFT)
            return LeftMouseDown(e);
        if (e.Buttons == CMouseEventArgs::BTN_RIGHT)
            return RightMouseDown(e);
        if (e.Buttons == CMouseEventArgs::BTN_MIDDLE)
            return MiddleMouseDown(e);
        break;
    case CEventArgs::EVT_MOUSE_UP:
        if (e.Buttons == CMouseEventArgs::BTN_LEFT)
            return LeftMouseUp(e);
        if (e.Buttons == CMouseEventArgs::BTN_RIGHT)
            return RightMouseUp(e);
        if (e.Buttons == CMouseEventArgs::BTN_MIDDLE)
            return MiddleMouseUp(e);
        break;
    case CEventArgs::EVT_MOUSE_MOVE:
        return OnMouseMove(e);
    case CEventArgs::EVT_MOUSE_WHEEL:
        return OnMouseWheelRoll(e);
    default:
        break;
    }
    return vgx::CMD_CONTINUE;
}

int UICommand::OnKeyEvent(const vgx::CKeyEventArgs &e)
{
    // Escape (27) goes to ESC instead of OnKeyDown, but its release still arrives at OnKeyUp.
    if (e.Type() == CEventArgs::EVT_KEY_DOWN)
        return e.KeyCode == 27 ? ESC(e) : OnKeyDown(e);
    if (e.Type() == CEventArgs::EVT_KEY_UP)
        return OnKeyUp(e);
    return vgx::CMD_CONTINUE;
}

// The base class must be named here and in the methods like it: a plain OnMouseEvent call would
// come back to the switch above and recurse without end.
int UICommand::LeftMouseDown(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
int UICommand::RightMouseDown(const CMouseEventArgs &) { return vgx::CMD_CONTINUE; }
int UICommand::MiddleMouseDown(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
int UICommand::LeftMouseUp(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
// ViewerBase decides about its context menu on this same release, whatever is returned here.
int UICommand::RightMouseUp(const CMouseEventArgs &) { return vgx::CMD_CONTINUE; }
int UICommand::MiddleMouseUp(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
int UICommand::OnMouseMove(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
int UICommand::OnMouseWheelRoll(const CMouseEventArgs &e) { return vgx::CNavigateCmd::OnMouseEvent(e); }
int UICommand::ESC(const vgx::CKeyEventArgs &) { return vgx::CMD_CANCELLED; }
int UICommand::OnKeyDown(const vgx::CKeyEventArgs &) { return vgx::CMD_CONTINUE; }
int UICommand::OnKeyUp(const vgx::CKeyEventArgs &) { return vgx::CMD_CONTINUE; }
