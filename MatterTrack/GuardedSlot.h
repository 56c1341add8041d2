#pragma once
// Runs a slot's body and shows the message of a table-engine or standard
// exception it throws, so that a failed edit never leaves the event loop.
#include <functional>

class QWidget;

namespace MatterTrackSlots {

// False when the body threw; the message was shown over the parent.
bool guarded(QWidget *parent, const std::function<void()> &body);

} // namespace MatterTrackSlots
