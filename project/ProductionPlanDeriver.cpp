#include "ProductionPlanDeriver.h"

#include "ChangeLogSuspender.h"
#include "MirelProject.h"

#include <EdoManager.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <map>

namespace {

ProductionPlanDeriver *s_deriver = nullptr;
ProductionPlanDeriver::CurrentPlan s_currentPlan;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

int typeCode(const QString &type)
{
    if (type == "SF")
        return 2;
    if (type == "SS")
        return 3;
    if (type == "FF")
        return 4;
    return 1;
}

} // namespace

ProductionPlanDeriver *ProductionPlanDeriver::instance()
{
    if (!s_deriver)
        s_deriver = new ProductionPlanDeriver;
    return s_deriver;
}

void ProductionPlanDeriver::destory()
{
    delete s_deriver;
    s_deriver = nullptr;
}

void ProductionPlanDeriver::setCurrentPlan(CurrentPlan plan)
{
    s_currentPlan = std::move(plan);
}

void ProductionPlanDeriver::ensure(quint64 categoryId)
{
    ChangeLogSuspender suspended(true);
    if (m_relationsDerived.insert(categoryId).second) {
        clearElementRelations(categoryId);
        deriveElementRelations(categoryId);
    }
    if (m_linksDerived.insert(categoryId).second) {
        clearLinks(categoryId);
        deriveLinks(categoryId);
    }
}

void ProductionPlanDeriver::ensureCurrentPlan()
{
    quint64 categoryId = 0;
    if (s_currentPlan && s_currentPlan(categoryId))
        ensure(categoryId);
}

QList<PredecessorLink> ProductionPlanDeriver::parsePredecessors(const QString &text)
{
    // "\\z" is the end of the text, as "$" is in the ECMAScript grammar (no
    // match before a final line break).
    static const QRegularExpression pattern(QStringLiteral("(\\d+)((FS|SF|SS|FF)(\\+\\d+\\s*days?))?\\z"));
    QList<PredecessorLink> links;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        for (auto it = pattern.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            bool ok = false;
            const int row = m.captured(1).toInt(&ok, 10);
            if (!ok)
                continue;
            PredecessorLink link;
            link.predecessor = quint64(qint64(row));
            link.connectType = m.capturedStart(3) >= 0 ? typeCode(m.captured(3)) : 1;
            if (m.capturedStart(4) >= 0)
                link.delay = m.captured(4);
            links.append(link);
        }
    }
    return links;
}

void ProductionPlanDeriver::clearElementRelations(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable edos = table("schedule_edo");
    if (schedule.isNull() || edos.isNull())
        return;
    const QVTRecordList tasks = schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id=%1)").arg(categoryId));
    // The relations of all the plan's tasks go in one removal: removing
    // task by task would rebuild the lookup of the relations every time.
    QVTRecordList rows = QVTRecordList::create();
    for (QVTRecord task : tasks) {
        task.setIsNull(QStringLiteral("relate_state"));
        for (const QVTRecord &row : task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id")))
            rows.add(row);
    }
    if (!rows.isEmpty())
        edos.model().batchRemoveRecord(rows);
}

void ProductionPlanDeriver::deriveElementRelations(quint64 categoryId)
{
    const QVTTable segments = table("plan_segment_relation");
    const QVTTable schedule = table("schedule");
    QVTTable edos = table("schedule_edo");
    EdoManager *manager = EdoManager::instance();
    if (segments.isNull() || schedule.isNull() || edos.isNull() || segments.recordCount() == 0 || !manager)
        return;

    QHash<quint64, QVector<Edo *>> bySegment;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (const EdoManager::FloorEdos &floor : all) {
        for (Edo *edo : floor) {
            if (edo && edo->segmentID() != 0)
                bySegment[edo->segmentID()].append(edo);
        }
    }

    std::map<quint64, QVTRecord> related;
    // Two relation rows of one task naming one segment would relate its
    // elements twice and double their quantities: each pair goes in once.
    QSet<QPair<quint64, Edo *>> made;
    QVTRecordList rows = QVTRecordList::create();
    const QString schedule_id = QStringLiteral("schedule_id");
    for (int i = 0; i < segments.recordCount(); ++i) {
        const QVTRecord relation = segments.records(i);
        const quint64 taskId = relation.asUInt64(schedule_id);
        const QVTRecord task = schedule.findByID64(taskId);
        if (task.isNull() || task.asUInt64(QStringLiteral("plan_customer_category_id")) != categoryId)
            continue;
        const auto found = bySegment.constFind(relation.asUInt64(QStringLiteral("segment_id")));
        if (found == bySegment.cend() || found->isEmpty())
            continue;
        related.emplace(taskId, task);
        for (Edo *edo : *found) {
            if (made.contains(qMakePair(taskId, edo)))
                continue;
            made.insert(qMakePair(taskId, edo));
            QVTRecord row = edos.newRecord();
            row.setAsUInt64(schedule_id, taskId);
            row.setAsUInt64(QStringLiteral("edo_id"), edo->edoID());
            row.setAsUInt64(QStringLiteral("floor_id"), edo->floorID());
            row.setAsInteger(QStringLiteral("element_type_id"), edo->elementTypeID());
            row.setAsInteger(QStringLiteral("edo_type"), edo->isSlice() ? 2 : 1);
            row.setAsString(QStringLiteral("edo_name"), edo->name());
            rows.add(row);
        }
    }
    if (!rows.isEmpty())
        edos.append(rows);
    for (auto &entry : related) {
        if (entry.second.dataIsNull(QStringLiteral("relate_state")))
            entry.second.setAsInteger(QStringLiteral("relate_state"), 1);
    }
}

void ProductionPlanDeriver::clearLinks(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_relation");
    if (schedule.isNull() || relations.isNull())
        return;
    const QVTRecordList tasks =
        schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id = %1)").arg(categoryId));
    QVTRecordList rows = QVTRecordList::create();
    for (const QVTRecord &task : tasks) {
        for (const QVTRecord &row : task.detailRecords(QStringLiteral("schedule_relation"), QStringLiteral("target_work_id")))
            rows.add(row);
    }
    if (!rows.isEmpty())
        relations.model().batchRemoveRecord(rows);
}

void ProductionPlanDeriver::deriveLinks(quint64 categoryId)
{
    const QVTTable schedule = table("schedule");
    QVTTable relations = table("schedule_relation");
    if (schedule.isNull() || relations.isNull())
        return;
    std::map<int, QVTRecord> byRow;
    for (const QVTRecord &task :
         schedule.createRecordList(QStringLiteral("(schedule_type=1) and (plan_customer_category_id = %1)").arg(categoryId)))
        byRow[task.asInteger(QStringLiteral("gantt_row"))] = task;

    QVTRecordList rows = QVTRecordList::create();
    for (const auto &entry : byRow) {
        const QString text = entry.second.asString(QStringLiteral("pre_task"));
        if (text.isEmpty())
            continue;
        for (PredecessorLink link : parsePredecessors(text)) {
            const auto found = byRow.find(int(qint64(link.predecessor)));
            if (found == byRow.end())
                continue;
            link.predecessor = found->second.id64();
            link.successor = entry.second.id64();
            QVTRecord row = relations.newRecord();
            row.setAsUInt64(QStringLiteral("ref_work_id"), link.predecessor);
            row.setAsUInt64(QStringLiteral("target_work_id"), link.successor);
            row.setAsInteger(QStringLiteral("connect_type"), link.connectType);
            row.setAsString(QStringLiteral("delay"), link.delay);
            rows.add(row);
        }
    }
    if (!rows.isEmpty())
        relations.append(rows);
}
