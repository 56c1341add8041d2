#pragma once
// A table: schema plus records in a saved, stable order.
#include "EVLData.h"
#include "QVTFilterRecordEvent.h"
#include "QVTRecord.h"
#include "QVTRecordList.h"
#include "QVTTableSchema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>

namespace qvtd {
struct TableData;
}
class QVTModel;
class QVTDatabase;
class QVTView;

class QVTTable
{
public:
    QVTTable() = default;
    explicit QVTTable(std::shared_ptr<qvtd::TableData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const QVTTable &o) const { return d == o.d; }
    bool operator!=(const QVTTable &o) const { return d != o.d; }

    QString name() const; // as stored
    void setName(const QString &name);
    QString displayName() const;
    void setDisplayName(const QString &caption);
    QVTTableSchema tableSchema() const;
    QVTDatabase database() const;
    QVTModel model() const;

    int recordCount() const;
    QVTRecord records(int index) const;
    // The record at the position without a handle (null when out of range).
    QVTRecordRef recordRef(int index) const;

    // First record (table order) with this key, null when none. Hash lookup.
    QVTRecord findByID64(quint64 id) const;
    QVTRecord findByID(qint64 id) const { return findByID64(quint64(id)); }
    // First record whose field equals the value (converted to the field's
    // type). "a;b;c" with a QVariantList (or a ";" text) matches several.
    QVTRecord locate(const QString &fields, const QVariant &value) const;
    // First record at or after start that passes the filter.
    QVTRecord locateEx(const QString &filter, int start = 0) const;

    // A Latin-1 text newRecord writes into the text field at the index, or
    // a QString (which must outlive the call) written as setAsString writes it.
    struct NewText {
        NewText() = default;
        NewText(int index, const char *chars, int size) : index(index), chars(chars), size(size) {}
        NewText(int index, const QString &text) : index(index), text(&text) {}
        int index = -1;
        const char *chars = nullptr;
        int size = 0;
        const QString *text = nullptr;
    };
    // A record of the schema with its key set and defaults applied, not yet
    // in the table, with the texts written as setAsString would write them;
    // plain ASCII ones are kept in the record's own allocation.
    QVTRecord newRecord(std::initializer_list<NewText> texts = {}) const;
    void append(const QVTRecord &record);
    void append(const QVTRecordList &records);
    // Room for records in all: appends up to that count neither move the
    // record list nor grow the key index (a smaller count changes nothing).
    void reserve(int records);
    // For a table seldom looked up by key: its key index is built at the
    // first lookup by key (findByID64, links to it) and kept up from then
    // on, until a rollback, sort or clear drops it again; appends before
    // then file no keys.
    void setKeyIndexOnDemand(bool onDemand);
    void insert(int position, const QVTRecord &record);
    // Copies records by field name into new records of this table. The key
    // keeps the source's value when the source has a field of its name.
    void appendFrom(const QVTTable &source);
    void appendFrom(const QVTRecordList &source);
    // A cell of newRecordsFrom: field source (an index in the source
    // table) into field target (an index here).
    struct CellCopy {
        int source, target;
    };
    // One new record (as newRecord()) per source record at the positions,
    // each with the copies' cells as the typed setters would write them;
    // Latin-1 texts are kept in the record's own allocation. Not yet in
    // the table: append them in one call.
    QVTRecordList newRecordsFrom(const QVTTable &source, const int *positions, int count, const CellCopy *copies,
                                 int copyCount) const;
    // Views of the cells of the fields at the indexes, as
    // QVTRecordRef::cells gives them (Other for a field index out of
    // range), of the records from position first on: fieldCount cells per
    // record in out. The number of records read (fewer at the end).
    int cellsOf(int first, int count, const int *fields, int fieldCount, QVTRecordRef::Cell *out) const;
    void remove(const QVTRecord &record);
    // Empties the table without per-record events.
    void clear();
    // Stable sort of the table itself; "a;b" sorts by several fields.
    void sort(const QString &fields, bool ascending = true);

    // Records passing the filter in table order. "" = all, "false" = none.
    QVTRecordList createRecordList(const QString &filter = QString(), const QVTFilterRecordEvent &event = {}) const;
    QVTView createView(const QString &filter = QString(), const QVTFilterRecordEvent &event = {}) const;
    // Table-level expression such as "Max(order_no[])".
    EVLData evalExpr(const QString &expression) const;

    // Change notification for views and grids: called once per change, or
    // once at the end of an update bracket / observer lock.
    int addObserver(std::function<void()> onReset);
    // As above, but onValues (with the names of the fields written) instead
    // of onReset when every change since the last call only wrote values of
    // records in the table: none added, removed or moved, no schema, view
    // filter or view sort change.
    int addObserver(std::function<void()> onReset, std::function<void(const QStringList &fields)> onValues);
    void removeObserver(int id);

    // Grows by one with each operation that adds, removes or moves records
    // of the table, whether it raises events or not (loads, rollbacks,
    // clears, sorts and appends in design mode also count).
    quint64 layoutStamp() const;

    // The engine's own: callers outside it hold a QVTWeakTable instead.
    std::shared_ptr<qvtd::TableData> data() const { return d; }

private:
    friend class QVTWeakTable;
    std::shared_ptr<qvtd::TableData> d;
};

// Which table a handle was of, without keeping the table: for callers that
// remember a table across changes of the project and must tell whether it
// is still the one they saw. Copies are cheap.
class QVTWeakTable
{
public:
    QVTWeakTable() = default;
    QVTWeakTable(const QVTTable &table) : d(table.d) {}
    // The table, or a null handle once it is gone.
    QVTTable table() const { return QVTTable(d.lock()); }
    // Whether table is the one remembered, and it still lives.
    bool isTable(const QVTTable &table) const { return table.d && !d.expired() && !d.owner_before(table.d) && !table.d.owner_before(d); }
    bool expired() const { return d.expired(); }
    void reset() { d.reset(); }

private:
    std::weak_ptr<qvtd::TableData> d;
};
