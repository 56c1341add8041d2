/*
 * Clears the production plan's derived relations ahead of relation changes, and recomputes the
 * code shown on plan tasks. Both overrides clear first and then touch the table.
 * refreshPlanCustomerCodes reads the relations as they stand, so it belongs after the removals and
 * insertions.
 */
#include "MergePlanSegmentRelation.h"

#include <ChangeLogSuspender.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>

namespace SyncUpdateMerge {

namespace {

bool needResetModel()
{
    return MirelProject::instance()->needResetModel();
}

} // namespace

MergePlanSegmentRelation::MergePlanSegmentRelation(QObject *parent)
    : MergeTable(QStringLiteral("plan_segment_relation"), parent)
{
}

bool MergePlanSegmentRelation::removeRecords(QVTRecordList records)
{
    if (!records.isEmpty() || needResetModel())
        ProductionPlanDeriver::instance()->clearDerivedRelations();
    return MergeTable::removeRecords(records);
}

bool MergePlanSegmentRelation::insertRecords(const QVector<Json::Value> &adds)
{
    // Checked before the early return, so a needed model reset clears the derived relations even
    // when there is nothing to insert.
    if (!adds.isEmpty() || needResetModel())
        ProductionPlanDeriver::instance()->clearDerivedRelations();
    if (adds.isEmpty())
        return true;
    QVTRecordList rows = buildInsertRecords(adds);
    if (!rows.isEmpty()) {
        resolveInserts(table(), rows);
        return appendRecords(rows);
    }
    return true;
}

bool MergePlanSegmentRelation::refreshPlanCustomerCodes()
{
    ChangeLogSuspender suspended(true);
    MirelProject *project = MirelProject::instance();
    QVTTable schedule = project->table(QStringLiteral("schedule"));
    const QString codeField = QStringLiteral("plan_customer_code");
    // A schedule without this column has nothing to refresh, which counts as success.
    if (schedule.isNull() || schedule.tableSchema().fieldSchemas().find(codeField).fieldName() != codeField)
        return true;
    const QVTTable relations = table();
    // The first relation of each task, in the relation table's order.
    QHash<quint64, QString> firstCode;
    if (!relations.isNull()) {
        for (int i = 0; i < relations.recordCount(); ++i) {
            const QVTRecord row = relations.records(i);
            const quint64 task = row.asUInt64(QStringLiteral("schedule_id"));
            // Later relations of the same task are ignored: with A1 and then B2 for task 3, the
            // task shows "A1等".
            if (!firstCode.contains(task))
                firstCode.insert(task, row.asString(QStringLiteral("code")));
        }
    }
    const QVTRecordList tasks = schedule.createRecordList(QStringLiteral("schedule_type=1"));
    for (QVTRecord task : tasks) {
        const auto found = firstCode.constFind(task.id64());
        // This also clears a code left over from relations that have since gone.
        if (found == firstCode.constEnd())
            task.setDataIsNull(codeField, true);
        else
            task.setAsString(codeField, *found + QStringLiteral("等"));
    }
    return true;
}

} // namespace SyncUpdateMerge
