#pragma once
// Where the quantity engine finds the project's tables: the main model,
// the consultation model, the project lookups (floor, building, segment)
// and the model database (edo, segment_edo, sliced_edo). By default the
// current project answers; tests and tools install their own sources.
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <XSqlTable.h>

#include <functional>

namespace XSQLite {
class XSqlDatabase;
}

namespace QuantitySources {

using TableLookup = std::function<QVTTable(const QString &name)>;
using DatabaseLookup = std::function<XSQLite::XSqlDatabase *()>;

// An empty function restores the current project's answer.
void setMainLookup(TableLookup lookup);
void setConsultLookup(TableLookup lookup);
void setProjectLookup(TableLookup lookup);
void setModelDatabase(DatabaseLookup lookup);
void resetToProject();

QVTTable mainTable(const QString &name);
QVTTable consultTable(const QString &name);
QVTTable projectTable(const QString &name);
XSQLite::XSqlDatabase *modelDatabase();
// A table of the model database, not opened yet; errors of the database
// reach the caller.
XSQLite::XSqlTable modelTable(const QString &name);

// The record the field points to: the link's master record, or for a
// plain id field the record of that id in the named table of the same
// database. Null when the field is null or 0 or no record has the id.
QVTRecord linkedRecord(const QVTRecord &record, const QString &field, const QString &masterTable);

// The table whose records the field of the table points to: the link's
// master table, else the table of that name in the same database.
QVTTable linkedTable(const QVTTable &table, const QString &field, const QString &masterTable);

// "%1 = %2" with the field and the id in decimal.
QString idFilter(const QString &field, quint64 id);
// The ids in decimal joined by ",".
QString idList(const QList<quint64> &ids);

} // namespace QuantitySources
