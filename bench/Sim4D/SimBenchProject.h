#pragma once
// The building of the simulation benchmarks: elements over floors sharing
// one box model, or the generated frame building with elements of their
// own, and tasks of the construction schedule relating them.
#include <QDate>
#include <QVTTable.h>

namespace vgx {
class CScene;
class CVisualNode;
}

namespace simbench {

QVTTable table(const char *name);
// A unit box.
vgx::CVisualNode *box();
// tasks x perTask elements over the floors; task t starts spreadDays
// apart from first (t modulo spreadDays) and lasts five days.
void buildProject(int tasks, int perTask, int floors, const QDate &first, int spreadDays);
// The generated frame building of `elements` elements (its bays grow with
// the count) into the scene's root, each node an element of its storey's
// floor; four tasks a storey (columns, beams and slabs, walls and glass,
// fittings), one after another from first over `days` days, each lasting
// three. Returns how many storeys it has.
int buildBuilding(vgx::CScene &scene, int elements, const QDate &first, int days);

} // namespace simbench
