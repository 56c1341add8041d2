#pragma once
// Shared objects behind the engine's handles. Internal to the engine.
#include "EVLData.h"
#include "QVTCells_p.h"
#include "QVTEventList.h"
#include "QVTIdIndex_p.h"
#include "QVTRecord.h"
#include "QVTRecordPool_p.h"
#include "QVTTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QVTRecord;
class QVTField;

namespace qvtexpr {
struct Expr;
}

namespace qvtd {

struct ModelData;
struct DatabaseData;
struct TableData;
struct TableSchemaData;
struct FieldSchemaData;
struct RecordData;
struct ViewData;
struct ColumnCopies; // QVTColumns.cpp

struct ExtPropData {
    QString code;
    QString value;
};

struct ExtPropsData {
    std::vector<std::shared_ptr<ExtPropData>> items;
};

template <class I>
using EventEntries = std::vector<typename QVTEventList<I>::Entry>;

struct FieldSchemaData {
    QString name;
    int kind = qfkData;
    int dataType = qdtString;
    int precision = 0;
    int strLength = 255;
    QString caption;
    QString defaultExpr;
    QString enumNames;
    QString extraData;
    bool isIndexField = false;
    bool flag = false;
    std::shared_ptr<ExtPropsData> ext = std::make_shared<ExtPropsData>();
    // foreign key
    QString masterTableName;
    bool aggregate = false;
    int relationship = 0;
    bool fkOption = false;
    std::shared_ptr<EventEntries<IQVTAfterUpdateFieldEvent>> afterUpdate =
        std::make_shared<EventEntries<IQVTAfterUpdateFieldEvent>>();
    std::shared_ptr<EventEntries<IQVTBeforeUpdateFieldEvent>> beforeUpdate =
        std::make_shared<EventEntries<IQVTBeforeUpdateFieldEvent>>();

    int slot = -1; // value slot in the records of the owning table
    std::weak_ptr<TableSchemaData> owner;

    void copyDefinition(const FieldSchemaData &o);
};

// Schema versions are unique across all schemas, so that caches keyed by
// (schema address, version) never mistake a new schema for a freed one.
quint64 nextSchemaVersion();

struct TableSchemaData {
    QString name;
    QString displayName;
    int kind = qtkNormal;
    std::vector<std::shared_ptr<FieldSchemaData>> fields;
    int pkIndex = -1; // -1: the first kind-0 field
    quint64 pkMinVal = 1;
    bool commandEnable = true;
    bool applyUpdateEnabled = true;
    std::shared_ptr<EventEntries<IQVTAfterInsertRecordEvent>> afterInsert =
        std::make_shared<EventEntries<IQVTAfterInsertRecordEvent>>();
    std::shared_ptr<EventEntries<IQVTAfterDeleteRecordEvent>> afterDelete =
        std::make_shared<EventEntries<IQVTAfterDeleteRecordEvent>>();
    IQVTQueryIDValueEvent *queryId = nullptr;
    int nextSlot = 0;
    quint64 version = nextSchemaVersion();
    std::weak_ptr<TableData> table;

    mutable QHash<QString, int> nameCache;
    mutable quint64 nameCacheVersion = ~quint64(0);
    mutable QHash<QString, std::shared_ptr<qvtexpr::Expr>> exprCache;
    mutable quint64 exprCacheVersion = ~quint64(0);
    // Fields a new record evaluates a default for, as of a version and field count.
    mutable std::vector<int> defaulted;
    mutable quint64 defaultedVersion = ~quint64(0);
    mutable size_t defaultedCount = 0;
    const std::vector<int> &defaultedFields() const
    {
        return defaultedVersion == version && defaultedCount == fields.size() ? defaulted : findDefaulted();
    }
    const std::vector<int> &findDefaulted() const;
    // The stored defaults of those fields, kept while every one of them is
    // a constant, as of a version and field count (see newRecord).
    struct FixedDefault {
        int slot;
        QVariant stored;
    };
    mutable std::vector<FixedDefault> fixedDefaults;
    mutable quint64 fixedVersion = ~quint64(0);
    mutable size_t fixedCount = 0;
    bool defaultsFixed() const { return fixedVersion == version && fixedCount == fields.size(); }
    RecordPoolRef records; // where its records are made
    // findField in another schema for each of this one's fields, as of
    // both schemas' versions (see fieldsIn).
    mutable std::vector<int> fromFields;
    mutable const TableSchemaData *fromSchema = nullptr;
    mutable quint64 fromVersion = 0;
    mutable quint64 fromOwnVersion = 0;
    const std::vector<int> &fieldsIn(const TableSchemaData &other) const;

    int findField(const QString &name) const;
    // Asked for each record made and filed: the kind-0 field found by a
    // scan is kept as of a version and field count.
    int primaryKeyIndex() const
    {
        if (pkIndex >= 0 && size_t(pkIndex) < fields.size())
            return pkIndex;
        if (pkFoundVersion == version && pkFoundCount == fields.size())
            return pkFound;
        return findPrimaryKey();
    }
    FieldSchemaData *primaryKey() const
    {
        const int i = primaryKeyIndex();
        return i >= 0 ? fields[size_t(i)].get() : nullptr;
    }
    mutable int pkFound = -1;
    mutable quint64 pkFoundVersion = ~quint64(0);
    mutable size_t pkFoundCount = 0;
    int findPrimaryKey() const;
    void changed(); // bump version after a schema edit
    std::shared_ptr<FieldSchemaData> newField(int kind);
};

struct RecordData : IQVTRecord, std::enable_shared_from_this<RecordData> {
    // id index chain, first: a lookup reads them with the shared counts
    RecordData *idNext = nullptr;
    quint64 idKey = 0;
    std::shared_ptr<TableSchemaData> schema; // its table is the record's table
    CellStore values; // by field slot
    quint64 tag = 0;
    int pos = -1;
    bool inTable = false;
    bool indexed = false;

    // (given, not defaulted: no zeroing pass before the members' own values)
    explicit RecordData(const std::shared_ptr<TableSchemaData> &s) : schema(s) {}
    std::shared_ptr<TableData> table() const { return schema->table.lock(); }
    QVariant value(int slot) const { return values.get(slot); }
    void setRaw(int slot, const QVariant &v) { values.set(slot, v); }
};

// A record of the schema with room for its cells in the same allocation,
// plus extra bytes (for packed texts) that *room then points to.
std::shared_ptr<RecordData> makeRecord(const std::shared_ptr<TableSchemaData> &schema, size_t extra = 0, char **room = nullptr);

// Index of one field's values, built on demand: key -> records in table order.
struct FieldIndex {
    QHash<QString, std::vector<RecordData *>> textKeys;
    QHash<quint64, std::vector<RecordData *>> numKeys;
};

// Largest and smallest stored value of one field, nulls left out (null:
// no value). Kept, like the field indexes, until a change of that field.
struct ColumnExtremes {
    EVLData max;
    EVLData min;
};

struct Observer {
    int id;
    std::function<void()> reset;
    std::function<void(const QStringList &)> values; // optional: only these fields' values changed
};

// The records of a table in table order, read as a const vector. Every
// change goes through change(), which counts it in stamp() (the table's
// layoutStamp): it is taken once by each operation that adds, removes or
// moves records, whether it raises events or not, so that a reader that
// saw stamp s and finds s + 1 knows exactly one such operation came.
class TableRows
{
public:
    using Vector = std::vector<std::shared_ptr<RecordData>>;

    const Vector &all() const { return m_rows; }
    operator const Vector &() const { return m_rows; }
    Vector::const_iterator begin() const { return m_rows.begin(); }
    Vector::const_iterator end() const { return m_rows.end(); }
    Vector::const_reverse_iterator rbegin() const { return m_rows.rbegin(); }
    Vector::const_reverse_iterator rend() const { return m_rows.rend(); }
    const std::shared_ptr<RecordData> &operator[](size_t i) const { return m_rows[i]; }
    const std::shared_ptr<RecordData> *data() const { return m_rows.data(); }
    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    size_t capacity() const { return m_rows.capacity(); }
    // Room for records in all; the layout stays.
    void reserve(size_t records) { m_rows.reserve(records); }

    // The records to add, remove or move in one operation: counted as one
    // change of the layout.
    Vector &change()
    {
        ++m_stamp;
        return m_rows;
    }
    quint64 stamp() const { return m_stamp; }

private:
    Vector m_rows;
    quint64 m_stamp = 0;
};

} // namespace qvtd

// The engine's way into a QVTRecordRef.
struct QVTRecordRefAccess {
    static const qvtd::RecordData *data(QVTRecordRef r) { return r.d; }
};

namespace qvtd {

struct TableData {
    std::shared_ptr<TableSchemaData> schema;
    std::weak_ptr<DatabaseData> db;
    TableRows recs;
    IdIndexOf<RecordData> idIndex;
    bool idIndexValid = true;
    bool idIndexOnDemand = false; // see QVTTable::setKeyIndexOnDemand
    // Records appended one by one and not yet in idIndex: filed in runs, and
    // before the index is read (only while idIndexValid; records in it are
    // in recs).
    std::vector<RecordData *> unfiled;
    QHash<int, std::shared_ptr<FieldIndex>> fieldIndexes; // by slot
    QHash<int, ColumnExtremes> extremes;                   // by slot
    quint64 nextKey = 0;
    std::vector<std::weak_ptr<ViewData>> views;
    std::vector<Observer> observers;
    int nextObserverId = 1;
    bool notifyPending = false;
    bool resetPending = false;        // a change since the last notice was more than a value write
    std::vector<int> changedSlots;    // value writes since the last notice
    quint64 notifiedSchemaVersion = 0; // schema version at the last notice
    std::shared_ptr<ColumnCopies> columns; // packed copies of fields' cells (QVTColumns.h)

    ~TableData();
    ModelData *model() const;
    std::shared_ptr<DatabaseData> database() const { return db.lock(); }
};

// The packed copies kept in step: after a value write to a record in t,
// and after records were appended at position at (the end) of t.
void keepColumnCopies(TableData *t, const RecordData *r, int slot);
void extendColumnCopies(TableData *t, size_t at, size_t count);
inline void columnWritten(TableData *t, const RecordData *r, int slot)
{
    if (t->columns)
        keepColumnCopies(t, r, slot);
}
inline void columnsAppended(TableData *t, size_t at, size_t count)
{
    if (t->columns)
        extendColumnCopies(t, at, count);
}

struct ViewData {
    std::weak_ptr<TableData> table;
    QString filter;
    QString sortExpr;
    std::function<bool(const QVTRecord &)> predicate;
    std::vector<std::shared_ptr<RecordData>> rows;
    bool dirty = true;
    // Value slots the filter and sort read, as of the last refresh under
    // schema version readsVersion; a write to any other slot keeps the rows.
    std::vector<int> reads;
    bool readsAll = true; // not known (lookups, functions, filter events)
    quint64 readsVersion = 0;
};

struct DatabaseData {
    QString name;
    QString secondName;
    std::vector<std::shared_ptr<TableData>> tables;
    std::weak_ptr<ModelData> model;
    ~DatabaseData();
    std::shared_ptr<TableData> findTable(const QString &name) const;
};

struct UndoOp {
    enum Kind { Value, Added, Removed, Order };
    Kind kind;
    std::shared_ptr<TableData> table;
    std::shared_ptr<RecordData> rec;
    int slot = -1;
    QVariant old;
    int pos = -1;
    // Order: the records before; Added with no rec: the records appended
    std::vector<std::shared_ptr<RecordData>> order;
    CellStore::Moved cell; // Value: the old cell itself, when used() (old is then unset)
};

struct ModelData {
    std::vector<std::shared_ptr<DatabaseData>> dbs;
    int mode = qmNormal;
    std::shared_ptr<ExtPropsData> ext = std::make_shared<ExtPropsData>();
    bool journalOn = false;
    bool modified = false;
    int txDepth = 0;
    std::vector<UndoOp> undo;
    int updateDepth = 0;
    int lockDepth = 0;
    int eventDepth = 0;
    bool quiet = false; // loading or rolling back: no events, no journal
    std::shared_ptr<DatabaseData> scratch;

    ~ModelData();
    bool eventsOn() const { return mode == qmNormal && !quiet; }
    bool holdNotifications() const { return updateDepth > 0 || lockDepth > 0; }
    std::shared_ptr<TableData> findTable(const QString &db, const QString &table) const;
    std::shared_ptr<DatabaseData> findDatabase(const QString &name) const;
};

// Grows whenever a table is made, renamed, dropped or moved, or a database
// joins or leaves a model: a table found by name from another stays the one
// the same search would find while this number is unchanged.
quint64 tablePlacesVersion();
void tablePlacesChanged();

// --- name matching: exact, then case-insensitive, then also ignoring "_"
bool sameName(const QString &a, const QString &b);
QString looseKey(const QString &name);

// --- values
QVariant toStorage(const FieldSchemaData &f, const QVariant &in);
// *number (when given) is false for a text a number or date field reads
// no number or date from: it is stored as 0 (empty for a date). Blank
// text is an empty cell and counts as read.
QVariant storageFromText(int dataType, const QString &text, bool *number = nullptr);
// The variant type toStorage gives for a field of the data type.
int storageType(int dataType);
EVLData readValue(const RecordData *rec, const FieldSchemaData *f);
quint64 recordKey(const RecordData *rec);
QString enumCaptionOf(const FieldSchemaData &f, qint64 code);
QList<QPair<qint64, QString>> parseEnumNames(const QString &names);

// --- table operations (events, journal, indexes)
ModelData *modelOf(const RecordData *rec);
void writeValue(const std::shared_ptr<RecordData> &rec, const std::shared_ptr<FieldSchemaData> &f, const QVariant &stored);
// held: the caller holds every record until the call returns, also
// while insert handlers run.
void insertRecords(const std::shared_ptr<TableData> &t, std::vector<std::shared_ptr<RecordData>> recs, int pos, bool held = false);
void removeRecords(ModelData *m, std::vector<std::shared_ptr<RecordData>> recs, bool cascade);
void clearTable(const std::shared_ptr<TableData> &t);
void sortTable(const std::shared_ptr<TableData> &t, const QString &sortExpr, bool ascending);
// The extremes of a plain field's stored values, counted on first use.
const ColumnExtremes &columnExtremes(TableData *t, const FieldSchemaData *f);
void widenExtremes(ColumnExtremes &x, const EVLData &v);
// Stable sort by keys; key(record, i) gives the i-th key, desc[i] its direction.
void sortRecords(std::vector<std::shared_ptr<RecordData>> &rows, const std::vector<bool> &desc,
                 const std::function<EVLData(RecordData *, size_t)> &key);
// A record made as QVTTable::newRecord makes it, with extra bytes for
// packed texts that *room then points to.
std::shared_ptr<RecordData> newRecord(const std::shared_ptr<TableData> &t, size_t extra = 0, char **room = nullptr);
std::shared_ptr<TableData> createTable(const std::shared_ptr<DatabaseData> &db);
void renumber(TableData *t, int from);
RecordData *findByKey(TableData *t, quint64 key);
// Files every record's key again, or, in a table whose key index is built
// on demand, drops the index until the next lookup.
void rebuildIdIndex(TableData *t);
void indexRecord(TableData *t, RecordData *r);
void indexRecord(TableData *t, RecordData *r, quint64 key); // key: recordKey(r)
// indexRecord for many records in two steps: each is marked as it joins
// the table (its key written, its chain empty), then all are filed at once
// (keys[i] being the key of recs[i]).
inline void markIndexed(RecordData *r, quint64 key)
{
    r->idKey = key;
    r->idNext = nullptr;
    r->indexed = true;
}
void fileMarked(TableData *t, const std::shared_ptr<RecordData> *recs, const quint64 *keys, size_t n);
// As indexRecord for a record just appended, filed with others later.
void indexAppended(TableData *t, RecordData *r);
// Builds the id index of a table just read, keys[i] being the key of its
// i-th record.
void indexLoaded(TableData *t, const std::vector<quint64> &keys);
void unindexRecord(TableData *t, RecordData *r);
constexpr int kKeepIndexes = -2;
void dataChanged(TableData *t, int slot = -1); // views dirty, indexes on slot (-1: all) dropped
void dataChanged(TableData *t, int slot, ModelData *m); // m: t->model(), looked up by the caller
// change: the slot of a value write, kAnyChange, or kHeldChanges to deliver
// what was held back.
constexpr int kAnyChange = -1;
constexpr int kHeldChanges = -3;
void notifyObservers(TableData *t, int change = kAnyChange);
void notifyObservers(TableData *t, int change, ModelData *m); // m: t->model()
void flushNotifications(ModelData *m);
void touch(ModelData *m);
// Records an undoable step while a transaction is open.
void journal(ModelData *m, UndoOp op);
inline bool journaling(const ModelData *m) { return m && m->txDepth > 0 && !m->quiet; }
std::shared_ptr<TableData> tableOfSchema(const FieldSchemaData *f);
void resetSchemaIndexes(TableData *t);

struct FieldRef : IQVTField {
    std::shared_ptr<RecordData> rec;
    std::shared_ptr<FieldSchemaData> fs;
    QVTRecord record() const override;
    QString fieldName() const override;
    QVTField field() const override;
};

struct EventDepthGuard {
    explicit EventDepthGuard(ModelData *m);
    ~EventDepthGuard();
    ModelData *m;
};

} // namespace qvtd
