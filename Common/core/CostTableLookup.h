#pragma once
// A table of the current project's cost model by name, installed by the
// project once it exists (the other tables come through CommonServices).
#include <QString>

#include <functional>

class QVTTable;

namespace GlobalUtils {

using CostTableLookup = std::function<QVTTable(const QString &name)>;

// An empty lookup restores the default, which finds nothing.
void setCostTableLookup(CostTableLookup lookup);
QVTTable costTable(const QString &name);

} // namespace GlobalUtils
