#pragma once
// Names, filters and lookups shared by the item-tracking dialogs, over the
// project's tracking tables.
#include <QString>
#include <QStringList>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace TrackTables {

QVTTable table(const QString &name);
// The table of that name in database "DB" of the model holding the record.
QVTTable besideRecord(const QVTRecord &record, const QString &name);

// The "Procedure" records under the item or under one of its stages.
QString procedureFilter(quint64 itemId);

// prefix + the smallest number from firstNumber upward that no name holds;
// with firstNumber 1 missing, prefix + "1" first, else from secondNumber.
QString nextFreeName(const QStringList &names, const QString &prefix, int firstNumber = 1);

// "跟踪计划N" for a new plan.
QString nextPlanName();
// "名称1", else "名称N" from 2 upward, among the item's expand columns.
QString nextExpandColumnName(quint64 itemId);

// A member by value, never through filter text.
QVTRecord memberByCloudId(const QString &userCloudId);
// Member ids ("u1,u2") to their names, ids without a member dropped; the
// names joined by "," (empty ids give the empty text).
QStringList memberNameList(const QString &memberIds);
QString memberNames(const QString &memberIds);

} // namespace TrackTables
