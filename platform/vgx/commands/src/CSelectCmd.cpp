/*
 * Turns a press, its moves and the release into one pick: the press stores the start corner, the
 * moves decide between click and drag, and the release calls the matching pick method. Both
 * handlers return CMD_CONTINUE on every path, so neither a pick nor Esc ends the command.
 */
#include "vgx/CSelectCmd.h"

#include <cstdlib>

namespace vgx {

int CSelectCmd::OnMouseEvent(const CMouseEventArgs &event)
{
    const CVec2<int> at(event.X, event.Y);
    switch (event.Type()) {
    case CEventArgs::EVT_MOUSE_DOWN:
        if (event.Buttons == CMouseEventArgs::BTN_LEFT) {
            m_pressed = true;
            m_dragged = false;
            m_start = m_current = at;
        }
        break;
    case CEventArgs::EVT_MOUSE_MOVE:
        if (m_pressed) {
            m_current = at;
            // Each axis is tested alone: moving by (3, 3) is still a click, by (4, 0) a drag.
            // Coming back to the start does not undo it.
            if (std::abs(at.x - m_start.x) > kDragThreshold || std::abs(at.y - m_start.y) > kDragThreshold)
                m_dragged = true;
        }
        break;
    case CEventArgs::EVT_MOUSE_UP:
        if (m_pressed && event.Buttons == CMouseEventArgs::BTN_LEFT) {
            m_pressed = false;
            m_current = at;
            if (m_dragged)
                PickObjectsByRect(m_start, at);
            else
                PickObjectAtPt(at);
            m_dragged = false;
        }
        break;
    default:
        break;
    }
    return CMD_CONTINUE;
}

int CSelectCmd::OnKeyEvent(const CKeyEventArgs &event)
{
    if (event.Type() == CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27) {
        m_pressed = false;
        m_dragged = false;
    }
    return CMD_CONTINUE;
}

} // namespace vgx
