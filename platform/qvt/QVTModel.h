#pragma once
// A model: databases of tables, kept whole in memory.
//
// Modes (setMode): 0 schema edits, no events; 1 bulk fill, no events;
// 2 normal work with events. Events are synchronous and may nest.
//
// hasCommand() is true while a file-backed model (createModel(true, ...))
// has changes since the last fetchCommand(); every data change, a table
// sort included, counts. Scratch models report no commands.
//
// Transactions: rollback() undoes every record added, removed or changed
// and every table sort since the outermost beginTransaction(), without
// events. Nested begins are counted.
#include "QVTDatabase.h"
#include "QVTExtProperties.h"
#include "QVTRecordList.h"
#include "QVTTable.h"

#include <QList>
#include <memory>

namespace qvtd {
struct ModelData;
}
class QVTTableSchema;

// The pending change set handed out by fetchCommand.
class QVTCommand
{
public:
    QVTCommand() = default;
    explicit QVTCommand(bool pending) : m_pending(pending) {}
    bool isNull() const { return !m_pending; }
    explicit operator bool() const { return m_pending; }

private:
    bool m_pending = false;
};

class QVTModel
{
public:
    QVTModel() = default;
    explicit QVTModel(std::shared_ptr<qvtd::ModelData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const QVTModel &o) const { return d == o.d; }

    int mode() const;
    void setMode(int mode);

    bool hasCommand() const;
    QVTCommand fetchCommand();

    // A database not yet in the model.
    QVTDatabase New(const QString &name, const QString &secondName = QString()) const;
    void add(const QVTDatabase &db);
    void remove(const QVTDatabase &db);
    int databaseCount() const;
    QVTDatabase databases(int index) const;
    QVTDatabase findDatabase(const QString &name) const;

    QVTTable findTable(const QString &database, const QString &table) const;
    QVTTable tableByName(const QString &table, const QString &database = QStringLiteral("DB")) const;

    // Removes all listed records (of any tables) in one operation; each
    // removal raises its table's after-delete event. Rows linked through
    // an Aggregate link are removed with their master.
    void batchRemoveRecord(const QVTRecordList &records);

    void beginTransaction();
    void endTransaction();
    void rollback();
    bool inTransaction() const;

    // Hold back notifications to views and grids; one reset at the end.
    void beginUpdate();
    void endUpdate();
    void cancelUpdate();
    void beginLockObservers();
    void endLockObservers();
    // True while an update or an observer lock is open.
    bool isUpdating() const;
    bool observersLocked() const;

    // SELECT ... [UNION ALL SELECT ...] or UPDATE on the model's tables.
    // A SELECT gives a new scratch table named after its FROM table.
    QVTTable executeSQL(const QString &statement, bool flag1 = false, bool flag2 = false);

    // Master tables before the tables linking to them.
    QList<QVTTableSchema> sortTableSchemas(const QList<QVTTableSchema> &schemas) const;

    QVTExtProperties extProperties() const;

    std::shared_ptr<qvtd::ModelData> data() const { return d; }

private:
    std::shared_ptr<qvtd::ModelData> d;
};
