#pragma once
// The building of the simulation benchmarks: elements over floors sharing
// one box model, and tasks of the construction schedule relating them.
#include <QDate>
#include <QVTTable.h>

namespace vgx {
class CVisualNode;
}

namespace simbench {

QVTTable table(const char *name);
// A unit box.
vgx::CVisualNode *box();
// tasks x perTask elements over the floors; task t starts spreadDays
// apart from first (t modulo spreadDays) and lasts five days.
void buildProject(int tasks, int perTask, int floors, const QDate &first, int spreadDays);

} // namespace simbench
