#pragma once

namespace vgx {

// Input event handed from the viewer widget to whoever handles it (the
// command framework). Coordinates are viewport pixels, origin top left.
class CEventArgs {
public:
    // 1 press, 2 release, 3 move, 4 double click, 5 wheel, 6 key press,
    // 7 key release.
    enum EventType {
        EVT_NONE = 0,
        EVT_MOUSE_DOWN = 1,
        EVT_MOUSE_UP = 2,
        EVT_MOUSE_MOVE = 3,
        EVT_MOUSE_DOUBLE_CLICK = 4,
        EVT_MOUSE_WHEEL = 5,
        EVT_KEY_DOWN = 6,
        EVT_KEY_UP = 7,
    };
    explicit CEventArgs(EventType t = EVT_NONE) : m_type(t) {}
    virtual ~CEventArgs() = default;
    EventType Type() const { return m_type; }
    bool IsCtrlDown() const { return m_ctrl; }
    bool IsShiftDown() const { return m_shift; }
    bool IsAltDown() const { return m_alt; }
    void SetModifiers(bool ctrl, bool shift, bool alt) { m_ctrl = ctrl; m_shift = shift; m_alt = alt; }
    // Set by a handler that consumed the event.
    bool handled = false;

private:
    EventType m_type;
    bool m_ctrl = false, m_shift = false, m_alt = false;
};

class CMouseEventArgs : public CEventArgs {
public:
    // Button of the event: 0 none, 1 left, 2 right, 4 middle.
    enum { BTN_NONE = 0, BTN_LEFT = 1, BTN_RIGHT = 2, BTN_MIDDLE = 4 };
    CMouseEventArgs(EventType t, int x, int y, int buttons, int heldButtons, int wheelDelta = 0)
        : CEventArgs(t), X(x), Y(y), Buttons(buttons), m_held(heldButtons), m_wheel(wheelDelta) {}

    int X, Y;
    int Buttons;
    // Whether a button is held (during moves) or is the event's button.
    bool IsLeftButtonDown() const { return ((Buttons | m_held) & BTN_LEFT) != 0; }
    bool IsRightButtonDown() const { return ((Buttons | m_held) & BTN_RIGHT) != 0; }
    bool IsMiddleButtonDown() const { return ((Buttons | m_held) & BTN_MIDDLE) != 0; }
    int HeldButtons() const { return m_held; }
    // Wheel steps in eighths of a degree (120 per notch); + away from the user.
    int WheelDelta() const { return m_wheel; }

private:
    int m_held;
    int m_wheel;
};

class CKeyEventArgs : public CEventArgs {
public:
    CKeyEventArgs(EventType t, int keyCode) : CEventArgs(t), KeyCode(keyCode) {}
    // 27 Esc, 13 Enter, 8 Backspace, 46 Delete, letters as upper-case
    // ASCII, others as Qt key codes.
    int KeyCode;
};

} // namespace vgx
