#pragma once
#include <vgx/CVec2.h>

#include "vgx/CCustomCommand.h"

namespace vgx {

// Selection by click and rectangle: a left click calls PickObjectAtPt, a
// left drag of more than a few pixels calls PickObjectsByRect with the two
// corners. Esc cancels a drag in progress. The command keeps running.
class CSelectCmd : public CCustomCommand {
public:
    int OnMouseEvent(const CMouseEventArgs &event) override;
    int OnKeyEvent(const CKeyEventArgs &event) override;

    virtual void PickObjectAtPt(const CVec2<int> &point) { (void)point; }
    virtual void PickObjectsByRect(const CVec2<int> &corner1, const CVec2<int> &corner2) {
        (void)corner1;
        (void)corner2;
    }

    bool IsDraggingRect() const { return m_pressed && m_dragged; }
    // Pixels the cursor must travel before a press becomes a drag.
    static constexpr int kDragThreshold = 3;

protected:
    bool m_pressed = false;
    bool m_dragged = false;
    CVec2<int> m_start;
    CVec2<int> m_current;
};

} // namespace vgx
