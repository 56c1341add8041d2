#include "SimBenchProject.h"

#include <Edo.h>
#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <QVTModel.h>
#include <QVTRecordList.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

#include <vector>

namespace simbench {

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

vgx::CVisualNode *box()
{
    std::vector<vgx::CVec3f> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<uint32_t> idx;
    for (const auto &q : quads)
        idx.insert(idx.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray(v);
    r->SetIndexArray(idx);
    auto *node = new vgx::CVisualNode;
    node->AddRenderable(r);
    return node;
}

void buildProject(int tasks, int perTask, int floors, const QDate &first, int spreadDays)
{
    EdoManager *manager = MirelEdoManager::instance();
    vgx::CRefPtr<vgx::CVisualNode> model(box());
    QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_edo");
    QVTModel m = MirelProject::instance()->mainModel();
    m.beginUpdate();
    quint64 id = 1;
    for (int t = 0; t < tasks; ++t) {
        QVTRecord task = schedule.newRecord();
        const QDate start = first.addDays(t % spreadDays);
        task.setAsInteger(QStringLiteral("schedule_type"), 0);
        task.setAsString(QStringLiteral("start_date_plan"), start.toString(Qt::ISODate));
        task.setAsString(QStringLiteral("end_date_plan"), start.addDays(5).toString(Qt::ISODate));
        task.setAsInteger(QStringLiteral("relate_state"), 1);
        task.setAsInteger(QStringLiteral("gantt_row"), t + 1);
        schedule.append(task);
        QVTRecordList rows = QVTRecordList::create();
        for (int e = 0; e < perTask; ++e, ++id) {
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

} // namespace simbench
