#pragma once

// Values the transform panel shares with the sequence options and the
// gizmo command.

// True while the panel, the sequence options or the gizmo command writes
// the current action; the panel ignores the document's notices meanwhile.
extern bool positionEditBusy;
// The gizmo handle shown: 1 move, 2 rotate, 3 scale.
extern int currentEditTool;
void clearPositionEditBusy();
