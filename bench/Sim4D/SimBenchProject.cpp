/*
 * Fills the open project with building elements and schedule tasks, either as many elements
 * sharing one box or as a generated frame building with a node for each element. Both ways append
 * a task before its schedule_edo rows, because those carry the task's id, and register an Edo for
 * each element with the manager. The relation rows are gathered per task and appended as lists,
 * between beginUpdate and endUpdate. Element ids start at 1 in both builders, so one project
 * should be filled by only one of them, once.
 */
#include "SimBenchProject.h"

#include <Edo.h>
#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <QVTModel.h>
#include <QVTRecordList.h>

#include <GeneratedBuilding.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRefPtr.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace simbench {

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Returns a new node that nobody holds yet; the caller has to take a reference, as buildProject
// does with its CRefPtr.
vgx::CVisualNode *box()
{
    std::vector<vgx::CVec3f> v;
    // The bits of i are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so corner 5 is (1,
    // 0, 1). The face table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        v.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Corners run counterclockwise seen from outside, so the face normals point outwards.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<uint32_t> idx;
    // Splits each face along the diagonal from its first to its third corner and keeps the
    // winding, giving 36 indices in all.
    for (const auto &q : quads)
        idx.insert(idx.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray(v);
    r->SetIndexArray(idx);
    auto *node = new vgx::CVisualNode;
    node->AddRenderable(r);
    return node;
}

namespace {

// A planned task related to elements, lasting `days` days from start.
QVTRecord appendTask(QVTTable &schedule, const QDate &start, int days, int ganttRow)
{
    QVTRecord task = schedule.newRecord();
    task.setAsInteger(QStringLiteral("schedule_type"), 0);
    task.setAsString(QStringLiteral("start_date_plan"), start.toString(Qt::ISODate));
    // The end is start plus days, so 5 days from 1 March ends on 6 March.
    task.setAsString(QStringLiteral("end_date_plan"), start.addDays(days).toString(Qt::ISODate));
    task.setAsInteger(QStringLiteral("relate_state"), 1);
    task.setAsInteger(QStringLiteral("gantt_row"), ganttRow);
    schedule.append(task);
    return task;
}

// The task of its storey an element of the generated building belongs to.
int taskGroup(testsupport::BuildingElement::Kind kind)
{
    // The result must stay within 0 to 3, because buildBuilding reserves four tasks a storey and
    // uses it as the offset among them.
    switch (kind) {
    case testsupport::BuildingElement::Column: return 0;
    case testsupport::BuildingElement::Beam:
    case testsupport::BuildingElement::Slab: return 1;
    case testsupport::BuildingElement::Wall:
    case testsupport::BuildingElement::Glass: return 2;
    default: return 3;
    }
}

} // namespace

// floors and spreadDays are divisors and must be above zero.
void buildProject(int tasks, int perTask, int floors, const QDate &first, int spreadDays)
{
    EdoManager *manager = MirelEdoManager::instance();
    // Holds the shared box for the whole run; each graphic object below is made from this one
    // node.
    vgx::CRefPtr<vgx::CVisualNode> model(box());
    QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_edo");
    QVTModel m = MirelProject::instance()->mainModel();
    m.beginUpdate();
    quint64 id = 1;
    for (int t = 0; t < tasks; ++t) {
        const QVTRecord task = appendTask(schedule, first.addDays(t % spreadDays), 5, t + 1);
        QVTRecordList rows = QVTRecordList::create();
        // id runs on across tasks: with 100 elements each, the second task begins at element 101.
        for (int e = 0; e < perTask; ++e, ++id) {
            // Floors count from 1 and change with each element: with 3 floors, elements 1, 2 and 3
            // go to floors 2, 3 and 1.
            const quint64 floor = 1 + id % quint64(floors);
            auto *edo = new Edo(id, floor);
            edo->setTypeId(1001);
            edo->setSpecialtyId(1);
            edo->setChunkID(QStringLiteral("bench"));
            edo->setGraphicObject(manager->createMax3dGraphObj(id, model.get()));
            manager->addEdo(edo);
            QVTRecord r = relations.newRecord();
            r.setAsUInt64(QStringLiteral("schedule_id"), task.id64());
            r.setAsUInt64(QStringLiteral("edo_id"), id);
            r.setAsUInt64(QStringLiteral("floor_id"), floor);
            rows.add(r);
        }
        relations.append(rows);
    }
    m.endUpdate();
}

int buildBuilding(vgx::CScene &scene, int elements, const QDate &first, int days)
{
    testsupport::BuildingLayout layout;
    layout.elements = elements;
    // About a storey of 3,500 elements at 10^5, of 900 at 10^4 and of 200
    // at 10^3: the building grows up and out.
    const int scale = std::clamp(int(std::lround(std::cbrt(double(elements) / 1000.0) * 6)), 4, 24);
    layout.baysX = scale;
    // Integer division, with at least 3 bays: a scale of 6 gives 3, 13 gives 7 and the upper limit
    // of 24 gives 14.
    layout.baysY = std::max(3, scale * 7 / 12);
    const std::vector<testsupport::BuildingElement> built = testsupport::generateBuilding(scene, layout);
    // Takes the storey from the height of the element's centre: at a storey height of 3, a centre
    // at 7.5 gives storey 2, counted from 0. Centres below zero count as storey 0.
    auto storeyOf = [&](const testsupport::BuildingElement &e) {
        const float z = e.node->GetBoundingBox().Center().z;
        return std::max(0, int(std::floor(z / layout.storey)));
    };
    // Reads the count from the last element, which relies on the generator finishing with the top
    // storey.
    const int storeys = built.empty() ? 0 : storeyOf(built.back()) + 1;

    EdoManager *manager = MirelEdoManager::instance();
    QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_edo");
    QVTModel m = MirelProject::instance()->mainModel();
    m.beginUpdate();
    // At least one group, so an empty building does not divide by zero below; it still gets one
    // task.
    const int groups = std::max(1, storeys * 4);
    std::vector<QVTRecord> tasks(static_cast<size_t>(groups));
    std::vector<QVTRecordList> rows(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        // Multiplying before dividing spreads the starts evenly: 120 days over 8 groups start 15
        // days apart. With fewer days than groups, neighbours share a start. The qint64 keeps the
        // product from overflowing.
        tasks[size_t(g)] = appendTask(schedule, first.addDays(qint64(g) * days / groups), 3, g + 1);
        rows[size_t(g)] = QVTRecordList::create();
    }
    for (size_t i = 0; i < built.size(); ++i) {
        const testsupport::BuildingElement &e = built[i];
        const quint64 id = quint64(i) + 1, floor = quint64(storeyOf(e)) + 1;
        auto *edo = new Edo(id, floor);
        edo->setTypeId(1001 + taskGroup(e.kind));
        edo->setSpecialtyId(1);
        edo->setChunkID(QStringLiteral("building"));
        edo->setGraphicObject(manager->createMax3dGraphObj(id, e.node));
        manager->addEdo(edo);
        // Four tasks a storey: a beam on floor 3 goes to 2 * 4 + 1 = 9. The limit catches an
        // element centred above the storey of the last one built, which would index past the end.
        const size_t g = std::min(size_t(groups - 1), size_t(floor - 1) * 4 + size_t(taskGroup(e.kind)));
        QVTRecord r = relations.newRecord();
        r.setAsUInt64(QStringLiteral("schedule_id"), tasks[g].id64());
        r.setAsUInt64(QStringLiteral("edo_id"), id);
        r.setAsUInt64(QStringLiteral("floor_id"), floor);
        rows[g].add(r);
    }
    for (QVTRecordList &r : rows)
        relations.append(r);
    m.endUpdate();
    return storeys;
}

} // namespace simbench
