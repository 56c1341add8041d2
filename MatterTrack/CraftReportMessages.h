#pragma once
// The message boxes of the craft-report windows for the failures their
// report data gives back: a report that could not be created (an about box
// titled "Error") and rows that could not be filled ("info").
#include <QString>

#include <functional>

namespace CraftReportMessages {

// While a hook is set the messages go to it instead of a box (tests).
using Hook = std::function<void(const QString &title, const QString &text)>;
void setHook(Hook hook);

void creationFailed(const QString &text);
void refreshFailed(const QString &text);

} // namespace CraftReportMessages
