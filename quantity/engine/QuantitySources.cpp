/*
 * Answers table and database requests through four replaceable lookup functions kept in one
 * process-wide object. Each getter calls its installed function if there is one and otherwise asks
 * the current project, so a source has to be installed before the first read meant to use it.
 * modelTable goes through modelDatabase and follows the same choice. The link helpers use no
 * lookup: they stay inside the database of the record or table they are given.
 */
#include "QuantitySources.h"

#include <MirelProject.h>
#include <QVTDatabase.h>
#include <QVTField.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <XSqlDatabase.h>

#include <DatabaseManager.h>

namespace QuantitySources {

namespace {
struct Lookups
{
    TableLookup main;
    TableLookup consult;
    TableLookup project;
    DatabaseLookup database;
};

Lookups &lookups()
{
    // Built on first use, so a setter called during static initialisation elsewhere still finds it
    // ready.
    static Lookups l;
    return l;
}
} // namespace

void setMainLookup(TableLookup lookup)
{
    lookups().main = std::move(lookup);
}

void setConsultLookup(TableLookup lookup)
{
    lookups().consult = std::move(lookup);
}

void setProjectLookup(TableLookup lookup)
{
    lookups().project = std::move(lookup);
}

void setModelDatabase(DatabaseLookup lookup)
{
    lookups().database = std::move(lookup);
}

void resetToProject()
{
    // A fresh Lookups holds empty functions, which send the getters back to the project.
    lookups() = Lookups();
}

QVTTable mainTable(const QString &name)
{
    if (lookups().main)
        return lookups().main(name);
    return MirelProject::instance()->table(name);
}

QVTTable consultTable(const QString &name)
{
    if (lookups().consult)
        return lookups().consult(name);
    return MirelProject::instance()->consultTable(name);
}

QVTTable projectTable(const QString &name)
{
    if (lookups().project)
        return lookups().project(name);
    return MirelProject::instance()->getQVTTable(name);
}

XSQLite::XSqlDatabase *modelDatabase()
{
    if (lookups().database)
        return lookups().database();
    Project *project = MirelProject::instance();
    project->getSQLTable(QStringLiteral("edo")); // opens the database or throws
    const std::shared_ptr<DatabaseManager> manager = project->GetDatabaseManager();
    return manager ? manager->SqliteProjectData() : nullptr;
}

XSQLite::XSqlTable modelTable(const QString &name)
{
    return XSQLite::XSqlTable(modelDatabase(), name.toStdString(), false);
}

QVTRecord linkedRecord(const QVTRecord &record, const QString &field, const QString &masterTable)
{
    if (record.isNull())
        return QVTRecord();
    const QVTField f = record.fieldByName(field);
    if (f.isNull() || f.dataIsNull())
        return QVTRecord();
    // A declared link knows its master table itself, so masterTable is not consulted here.
    if (f.fieldSchema().kind() == qfkForeignKey)
        return f.masterRecord();
    const quint64 id = f.asUInt64();
    if (id == 0)
        return QVTRecord();
    // The search starts from the record's own table, so an id of a consultation record is not
    // looked up in the main model by mistake.
    const QVTTable own = record.table();
    QVTTable master = own.isNull() ? QVTTable() : own.database().findTable(masterTable);
    return master.isNull() ? QVTRecord() : master.findByID64(id);
}

QVTTable linkedTable(const QVTTable &table, const QString &field, const QString &masterTable)
{
    if (table.isNull())
        return QVTTable();
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    const int index = fields.indexOf(field);
    QString name = masterTable;
    // An unknown field has index -1, so the index is tested before it is used; masterTable then
    // stands.
    if (index >= 0 && fields[index].kind() == qfkForeignKey && !fields[index].foreignKeySchema().masterTableName().isEmpty())
        name = fields[index].foreignKeySchema().masterTableName();
    return table.database().findTable(name);
}

QString idFilter(const QString &field, quint64 id)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside field is not replaced
    // by the id.
    return QStringLiteral("%1 = %2").arg(field, QString::number(id));
}

// Ids 3 and 12 give "3,12"; an empty list gives an empty string.
QString idList(const QList<quint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (quint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace QuantitySources
