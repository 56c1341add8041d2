#pragma once
#include <cstdint>
#include <map>

class AniAction;

// One undo step: for each action id the copy of the action taken before the
// step's first change of it (owned by the step), or null when no action
// with that id existed then. Visited in ascending id order.
using UndoStep = std::map<uint32_t, AniAction *>;

// Deletes every action the step holds and empties it.
void deleteStepActions(UndoStep &step);
