#pragma once
// Values the transform edit command shares with the position panel.

// Tool of the transform gizmo: 1 move, 2 rotate, 3 scale. The panel sets it
// and then asks the command to switch.
extern int currentTransformTool;
// While set the position panel does not refill itself from the document:
// the commands set it around their key-frame writes.
extern bool positionEditBusy;
void clearPositionEditBusy();

// Sets positionEditBusy for a scope and clears it at its end.
class PositionEditBusyScope
{
public:
    PositionEditBusyScope() { positionEditBusy = true; }
    ~PositionEditBusyScope() { clearPositionEditBusy(); }
    PositionEditBusyScope(const PositionEditBusyScope &) = delete;
    PositionEditBusyScope &operator=(const PositionEditBusyScope &) = delete;
};
