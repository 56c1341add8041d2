#pragma once
// Row copies of the simulation and display-scheme tables: whole rows with
// fresh ids, the rows of one owner, a tree of rows, and the template's
// default rows of a scheme kind.
#include <QList>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace Sim4DModule {

// A new record of the source's table with every field value of the source
// and a fresh id; not appended.
QVTRecord cloneRecord(const QVTRecord &source);
// Clones of the rows whose key field holds sourceId, with the key set to
// targetId, appended in one call.
QList<QVTRecord> copyRowsByKey(QVTTable table, const QString &keyField, quint64 sourceId, quint64 targetId);
// Clones of the rows of sourceId with their whole parent_id tree, level by
// level; each clone takes the next order_no of the table.
QList<QVTRecord> copyTreeRowsByKey(QVTTable table, const QString &keyField, quint64 sourceId, quint64 targetId);
// The largest order_no of the table plus 1 (1 for an empty table).
int nextOrderNo(const QVTTable &table);
// Appends to table the rows of "<table>_default" of the kind (plan_type),
// each with a fresh id and simulate_display_plan_id = planId.
QList<QVTRecord> copyDefaultRows(QVTTable table, int planType, quint64 planId);

} // namespace Sim4DModule
