/*
 * Frees the action copies an undo step owns; null entries pass harmlessly through delete.
 */
#include "UndoStep.h"

#include "AniAction.h"

void deleteStepActions(UndoStep &step)
{
    for (auto &entry : step)
        delete entry.second;
    step.clear();
}
