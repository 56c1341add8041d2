#pragma once
// Values the transform panel shares with the sequence options and the
// gizmo command: positionEditBusy (the panel ignores the document's notices
// while it is set), currentTransformTool (1 move, 2 rotate, 3 scale) and
// clearPositionEditBusy, owned by the command's layer.
#include <TransformEditState.h>
