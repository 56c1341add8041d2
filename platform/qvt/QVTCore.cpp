// Engine internals: name matching, value conversion, record storage,
// indexes, events, journal and notifications.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTDates.h"
#include "QVTExpr_p.h"
#include "QVTField.h"
#include "QVTRecord.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace qvtd {

// ------------------------------------------------------------------ names

QString looseKey(const QString &name)
{
    // Letter case and underscores drop out, so "Order_ID" and "orderid" both give "orderid".
    QString k = name.toLower();
    k.remove(QLatin1Char('_'));
    return k;
}

// The direct comparison comes first, so the two loose keys are built only when it fails. "Cust_No"
// and "custno" match at the second test.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || looseKey(a) == looseKey(b);
}

// The three passes go from strict to loose, so an exact name beats one that differs in case, and
// that beats one that differs in underscores, whatever the order of the fields. With fields "a_b"
// and "AB", the name "ab" finds "AB" in the second pass. Returns an index into fields, or -1.
int TableSchemaData::findField(const QString &name) const
{
    // Cached indexes hold for one schema version. Fields edited without a new version would still
    // be answered from the old entries.
    if (nameCacheVersion != version) {
        nameCache.clear();
        nameCacheVersion = version;
    }
    auto it = nameCache.constFind(name);
    if (it != nameCache.constEnd())
        return it.value();
    int found = -1;
    for (size_t i = 0; i < fields.size() && found < 0; ++i)
        if (fields[i]->name == name)
            found = int(i);
    for (size_t i = 0; i < fields.size() && found < 0; ++i)
        if (fields[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            found = int(i);
    if (found < 0) {
        const QString k = looseKey(name);
        for (size_t i = 0; i < fields.size() && found < 0; ++i)
            if (looseKey(fields[i]->name) == k)
                found = int(i);
    }
    // Misses are cached as -1 too, so the number of entries is not bounded by the number of
    // fields. The cache is emptied once it has grown past this limit.
    if (nameCache.size() > 4096)
        nameCache.clear();
    nameCache.insert(name, found);
    return found;
}

// An explicit pkIndex wins while it lies inside fields. Otherwise the first field of the primary
// key kind is taken, and -1 means the table has none.
int TableSchemaData::primaryKeyIndex() const
{
    if (pkIndex >= 0 && size_t(pkIndex) < fields.size())
        return pkIndex;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->kind == qfkPrimaryKey)
            return int(i);
    return -1;
}

// The pointer is borrowed from fields and is null without a primary key, so callers test it before
// use.
FieldSchemaData *TableSchemaData::primaryKey() const
{
    const int i = primaryKeyIndex();
    return i >= 0 ? fields[size_t(i)].get() : nullptr;
}

// One counter serves all schemas, so two schemas never get the same number here, and comparing
// versions also notices when one schema took the place of another. The first number handed out is
// 1.
quint64 nextSchemaVersion()
{
    static quint64 counter = 0;
    return ++counter;
}

void TableSchemaData::changed()
{
    // The new version is set before dataChanged runs: notifyObservers compares it with the version
    // it last reported and then sends a reset instead of a list of fields.
    version = nextSchemaVersion();
    if (auto t = table.lock()) {
        // Both kinds of index were built from the old field definitions. The key index is built
        // again by the next findByKey.
        t->fieldIndexes.clear();
        t->idIndexValid = false;
        dataChanged(t.get());
    }
}

std::shared_ptr<FieldSchemaData> TableSchemaData::newField(int kind)
{
    auto f = std::make_shared<FieldSchemaData>();
    f->kind = kind;
    // Slot numbers only go up here, so a new field does not take over the cells of an earlier one.
    // The caller still has to put the field into fields, and records made before have no cell for
    // it until they are resized.
    f->slot = nextSlot++;
    return f;
}

// Takes over the description of a field but not its identity: slot, owner and event handlers stay
// as they are, so the field goes on reading its own cells.
void FieldSchemaData::copyDefinition(const FieldSchemaData &o)
{
    name = o.name;
    kind = o.kind;
    dataType = o.dataType;
    precision = o.precision;
    strLength = o.strLength;
    caption = o.caption;
    defaultExpr = o.defaultExpr;
    enumNames = o.enumNames;
    extraData = o.extraData;
    isIndexField = o.isIndexField;
    flag = o.flag;
    // The extended properties are cloned item by item into a new list. Sharing the pointers would
    // make an edit on one field show up in the other.
    ext = std::make_shared<ExtPropsData>();
    for (const auto &p : o.ext->items)
        ext->items.push_back(std::make_shared<ExtPropData>(*p));
    masterTableName = o.masterTableName;
    aggregate = o.aggregate;
    relationship = o.relationship;
    fkOption = o.fkOption;
}

// Each pass covers all tables before a looser one starts. With tables "Orders" and "orders",
// either is found by its exact spelling, and "ORDERS" gives the first in the list.
std::shared_ptr<TableData> DatabaseData::findTable(const QString &n) const
{
    for (const auto &t : tables)
        if (t->schema->name == n)
            return t;
    for (const auto &t : tables)
        if (t->schema->name.compare(n, Qt::CaseInsensitive) == 0)
            return t;
    for (const auto &t : tables)
        if (sameName(t->schema->name, n))
            return t;
    return nullptr;
}

// Names are tried over the whole list before second names, so a database's own name wins over the
// same second name of an earlier one. Case is ignored but underscores count, unlike in table
// names.
std::shared_ptr<DatabaseData> ModelData::findDatabase(const QString &n) const
{
    for (const auto &d : dbs)
        if (d->name.compare(n, Qt::CaseInsensitive) == 0)
            return d;
    for (const auto &d : dbs)
        if (!d->secondName.isEmpty() && d->secondName.compare(n, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

std::shared_ptr<TableData> ModelData::findTable(const QString &db, const QString &table) const
{
    if (auto d = findDatabase(db))
        return d->findTable(table);
    return nullptr;
}

TableData::~TableData()
{
    // Records may be held elsewhere and outlive the table. They are marked as outside any table,
    // and idNext is cleared because it is a plain pointer to a record that may go away with the
    // table.
    for (const auto &r : recs) {
        r->inTable = false;
        r->pos = -1;
        r->idNext = nullptr;
        r->indexed = false;
    }
}

// Null when the table has no database or the database has no model any more. The result is not
// owned: the locks taken here end on return.
ModelData *TableData::model() const
{
    if (auto d = db.lock())
        if (auto m = d->model.lock())
            return m.get();
    return nullptr;
}

ModelData *modelOf(const RecordData *rec)
{
    if (auto t = rec->table())
        return t->model();
    return nullptr;
}

std::shared_ptr<TableData> tableOfSchema(const FieldSchemaData *f)
{
    if (auto s = f->owner.lock())
        return s->table.lock();
    return nullptr;
}

// ----------------------------------------------------------------- values

QList<QPair<qint64, QString>> parseEnumNames(const QString &names)
{
    // "1=Open|2=Closed" gives (1, "Open") and (2, "Closed"). Only the first "=" splits, so "3=a=b"
    // has the caption "a=b"; parts without "=" or with a code that is no integer are skipped.
    QList<QPair<qint64, QString>> out;
    const QStringList parts = names.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        bool ok = false;
        const qint64 code = p.left(eq).trimmed().toLongLong(&ok);
        if (ok)
            out.append(qMakePair(code, p.mid(eq + 1).trimmed()));
    }
    return out;
}

QString enumCaptionOf(const FieldSchemaData &f, qint64 code)
{
    // With a code listed twice the first caption wins, and a code not listed is shown as its
    // number. The list is parsed again on each call.
    for (const auto &p : parseEnumNames(f.enumNames))
        if (p.first == code)
            return p.second;
    return QString::number(code);
}

// True for "true" and "yes" in any case and for numbers other than zero, such as "2" or "0.5".
// Other words, "on" for example, give false.
static bool textToBool(const QString &s)
{
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0;
}

// Text fields keep the text untouched, blanks included. For the other types blank text becomes
// null, and text that cannot be read becomes false or 0, except in date fields, where it becomes
// null.
QVariant storageFromText(int dt, const QString &text)
{
    if (qvt::isTextType(dt))
        return QVariant(text);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    switch (dt) {
    case qdtBoolean:
        return QVariant(textToBool(t));
    case qdtFloat:
    case qdtDecimal: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        return QVariant(ok && std::isfinite(v) ? v : 0.0);
    }
    // Date text is tried first, then a plain number, which is taken as the day number itself.
    case qdtDateTime: {
        double d = 0;
        if (qvt::textToDayNumber(t, &d))
            return QVariant(d);
        bool ok = false;
        d = t.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case qdtBlob:
        return QVariant(text.toUtf8());
    case qdtUInt64: {
        bool ok = false;
        quint64 v = t.toULongLong(&ok);
        // The signed reading catches negative text: "-1" is refused by toULongLong and ends up as
        // 18446744073709551615, the same 64 bits.
        if (!ok)
            v = quint64(t.toLongLong(&ok));
        return QVariant(ok ? v : quint64(0));
    }
    default: {
        bool ok = false;
        qint64 v = t.toLongLong(&ok);
        if (!ok) {
            // The reverse of the unsigned case: text above the signed range keeps its bits, so
            // "18446744073709551615" is stored as -1.
            const quint64 u = t.toULongLong(&ok);
            v = ok ? qint64(u) : 0;
        }
        return QVariant(v);
    }
    }
}

// Brings any incoming variant to the form the field's data type is stored in. Strings and byte
// arrays go through storageFromText, dates through their day number, and the rest through EVLData.
// An invalid variant stays null.
QVariant toStorage(const FieldSchemaData &f, const QVariant &in)
{
    const int dt = f.dataType;
    if (!in.isValid())
        return QVariant();
    const int t = in.userType();
    if (t == QMetaType::QString || t == QMetaType::QByteArray) {
        // Bytes meant for a blob are kept as they are; for other types they are read as text
        // below.
        if (dt == qdtBlob)
            return QVariant(in.toByteArray());
        return storageFromText(dt, in.toString());
    }
    if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
        const QDateTime d = in.toDateTime();
        if (!d.isValid())
            return QVariant();
        if (qvt::isTextType(dt))
            return QVariant(qvt::dayNumberToText(qvt::dateTimeToDayNumber(d)));
        // 17 significant digits are enough to read the same double back. A date field is passed as
        // qdtFloat so that its day number is not offered to the date text parser first.
        return storageFromText(dt == qdtDateTime ? qdtFloat : dt, QString::number(qvt::dateTimeToDayNumber(d), 'g', 17));
    }
    EVLData v;
    switch (t) {
    case QMetaType::Bool:
        v = EVLData::fromBool(in.toBool());
        break;
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        v = EVLData::fromUInt(in.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        v = EVLData::fromFloat(in.toDouble());
        break;
    default:
        // Other types that can turn into an integer are taken as one. Lists are kept out of this
        // route and go by their text.
        if (in.canConvert<qlonglong>() && t != QMetaType::QVariantList)
            v = EVLData::fromInt(in.toLongLong());
        else
            v = EVLData::fromText(in.toString());
    }
    if (qvt::isTextType(dt))
        return QVariant(v.asString());
    switch (dt) {
    case qdtBoolean:
        return QVariant(v.asBoolean());
    case qdtFloat:
    case qdtDecimal:
    case qdtDateTime: {
        const double d = v.asFloat();
        // Infinity and NaN become 0, as in storageFromText, so both routes store the same thing.
        return QVariant(std::isfinite(d) ? d : 0.0);
    }
    case qdtBlob:
        return QVariant(v.asBinary());
    case qdtUInt64:
        return QVariant(v.asUInt64());
    default:
        return QVariant(v.asInt64());
    }
}

// Counts the calculated fields being evaluated inside one another on this thread.
static thread_local int calcDepth = 0;

// A calculated field with an expression is worked out afresh on each read; any other field is read
// from its cell.
EVLData readValue(const RecordData *rec, const FieldSchemaData *f)
{
    if (f->kind == qfkCalculated && !f->defaultExpr.isEmpty()) {
        // Stops expressions that lead back to themselves. Evaluations may nest 17 deep, with the
        // counter at 0 to 16 on entry, and the next one reads as null.
        if (calcDepth > 16)
            return EVLData();
        ++calcDepth;
        EVLData out;
        try {
            auto t = rec->table();
            auto e = qvtexpr::parse(f->defaultExpr);
            out = qvtexpr::evalExpr(*e, const_cast<RecordData *>(rec), t.get());
        } catch (const KRVException &) {
            // An expression that fails to parse or evaluate reads as null. Catching the exception
            // here also lets the counter go down again below.
            out = EVLData();
        }
        --calcDepth;
        if (out.isNull())
            return out;
        // The result takes the same conversion as a written value, so callers get the field's data
        // type whatever type the expression produced.
        return EVLData::fromStored(f->dataType, toStorage(*f, out.asVariant()));
    }
    return EVLData::fromStored(f->dataType, rec->value(f->slot));
}

// Gives 0 both without a primary key and for a null key cell, so callers can treat 0 as no key.
quint64 recordKey(const RecordData *rec)
{
    const FieldSchemaData *pk = rec->schema->primaryKey();
    if (!pk)
        return 0;
    return rec->value(pk->slot).toULongLong();
}

namespace {

// Size of the block behind the next record, set around allocate_shared
// so that the allocator stays stateless (no room taken in each record).
struct TailRequest {
    size_t extra = 0;
    void *tail = nullptr;
};
// One per thread, so records made on two threads at once do not mix up their sizes.
thread_local TailRequest tailRequest;

// Allocator for allocate_shared that adds room for the record's cells
// behind the shared block.
template <class T>
struct TailAllocator {
    using value_type = T;
    TailAllocator() = default;
    template <class U>
    TailAllocator(const TailAllocator<U> &) {}
    T *allocate(size_t n)
    {
        // The head is rounded up so that the cells behind it are aligned for 64-bit values: with
        // an alignment of 8, 100 bytes become 104.
        const size_t head = (sizeof(T) * n + alignof(quint64) - 1) / alignof(quint64) * alignof(quint64);
        // calloc hands out the cells and the extra room zeroed.
        void *p = std::calloc(1, head + tailRequest.extra);
        if (!p)
            throw std::bad_alloc();
        // The place of the cells is known only here, because T is the library's own block type
        // holding the counts and the record together.
        tailRequest.tail = static_cast<char *>(p) + head;
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { std::free(p); }
    // Allocators of this kind have no state and all use calloc and free, so one may release what
    // another allocated.
    template <class U>
    bool operator==(const TailAllocator<U> &) const { return true; }
    template <class U>
    bool operator!=(const TailAllocator<U> &) const { return false; }
};

} // namespace

// Makes a record and its cells in a single allocation, with extra bytes after the cells on
// request; room then receives their address. Cells and extra bytes belong to the block and last as
// long as it does, so neither may be freed separately.
std::shared_ptr<RecordData> makeRecord(const std::shared_ptr<TableSchemaData> &schema, size_t extra, char **room)
{
    const int n = schema->nextSlot;
    const size_t cells = CellStore::bytesFor(n);
    // Must be set right before allocate_shared, which picks it up through the allocator, and the
    // tail must be read right after, before another record is made on this thread.
    tailRequest.extra = cells + extra;
    auto r = std::allocate_shared<RecordData>(TailAllocator<RecordData>());
    char *tail = static_cast<char *>(tailRequest.tail);
    r->schema = schema;
    if (n > 0)
        r->values.adopt(tail, n);
    if (room)
        *room = tail + cells;
    return r;
}

// ---------------------------------------------------------------- indexes

void renumber(TableData *t, int from)
{
    // Brings pos back in line with the place in recs. Records before from are taken to be right
    // already; a negative from renumbers the whole table.
    for (size_t i = size_t(std::max(from, 0)); i < t->recs.size(); ++i)
        t->recs[i]->pos = int(i);
}

void rebuildIdIndex(TableData *t)
{
    t->idIndex.clear();
    t->idIndex.reserve(t->recs.size());
    // Set before the loop, since indexRecord does nothing while the index is invalid.
    t->idIndexValid = true;
    // Goes backwards because chainRecord puts each record at the head of its chain. With one key
    // at positions 2 and 7, 7 goes in first and 2 then lands in front of it.
    for (auto it = t->recs.rbegin(); it != t->recs.rend(); ++it) {
        (*it)->indexed = false;
        indexRecord(t, it->get());
    }
}

// The index maps a key to one record, and further records with that key hang on it through idNext.
// The key is also noted in idKey, so the record can be found in its chain after its cell has
// changed.
static void chainRecord(TableData *t, RecordData *r, quint64 key)
{
    r->idKey = key;
    if (RecordData *head = t->idIndex.value(key)) {
        r->idNext = head;
        t->idIndex.replace(key, r);
    } else {
        r->idNext = nullptr;
        t->idIndex.insert(key, r);
    }
    r->indexed = true;
}

void indexRecord(TableData *t, RecordData *r)
{
    // An invalid index is left alone, since findByKey rebuilds it from all records anyway.
    if (t->idIndexValid)
        chainRecord(t, r, recordKey(r));
}

// Builds the key index from keys already known, keys[i] belonging to recs[i], instead of reading
// them from the cells. Records beyond the end of keys are indexed from their cells afterwards.
void indexLoaded(TableData *t, const std::vector<quint64> &keys)
{
    const size_t n = std::min(keys.size(), t->recs.size());
    t->idIndex.clear();
    t->idIndex.reserve(n);
    t->idIndexValid = true;
    // backwards, as rebuildIdIndex goes; the slots of keys further on are
    // fetched while the current one is placed
    constexpr size_t ahead = 16;
    for (size_t j = 0; j < n; ++j) {
        // Counted down from an ascending j because an unsigned i could not drop below 0 to end the
        // loop.
        const size_t i = n - 1 - j;
        if (i >= ahead)
            t->idIndex.prefetch(keys[i - ahead]);
        chainRecord(t, t->recs[i].get(), keys[i]);
    }
    for (size_t i = n; i < t->recs.size(); ++i)
        indexRecord(t, t->recs[i].get());
}

// Looks the record up under idKey, the key it was chained with, not under its present cell. A
// record that is not indexed is left alone, so a second call does no harm.
void unindexRecord(TableData *t, RecordData *r)
{
    if (!t->idIndexValid || !r->indexed)
        return;
    r->indexed = false;
    RecordData *head = t->idIndex.value(r->idKey);
    if (!head)
        return;
    if (head == r) {
        // The next record of the same key takes over as head. The key is erased only when no other
        // record has it.
        if (r->idNext)
            t->idIndex.replace(r->idKey, r->idNext);
        else
            t->idIndex.erase(r->idKey);
    } else {
        // The chain is linked one way, so it is walked from the head to reach the record in front
        // of r.
        for (RecordData *p = head; p; p = p->idNext) {
            if (p->idNext == r) {
                p->idNext = r->idNext;
                break;
            }
        }
    }
    r->idNext = nullptr;
}

// Returns the record with the lowest position among those sharing the key, or null. The index is
// built here if it is not valid.
RecordData *findByKey(TableData *t, quint64 key)
{
    if (!t->idIndexValid)
        rebuildIdIndex(t);
    RecordData *best = t->idIndex.value(key);
    if (!best)
        return nullptr;
    // A chain need not be in table order: a record appended at position 9 becomes head in front of
    // an older one at position 2, which is the one to return.
    for (RecordData *p = best->idNext; p; p = p->idNext)
        if (p->pos < best->pos)
            best = p;
    return best;
}

void resetSchemaIndexes(TableData *t)
{
    t->fieldIndexes.clear();
    t->idIndexValid = false;
}

// ---------------------------------------------------------- notifications

void notifyObservers(TableData *t, int change)
{
    // The change is noted on the table first, so that several changes held back merge into one
    // notification. A slot is listed once however often it was written.
    if (change == kAnyChange)
        t->resetPending = true;
    else if (change >= 0 && std::find(t->changedSlots.begin(), t->changedSlots.end(), change) == t->changedSlots.end())
        t->changedSlots.push_back(change);
    ModelData *m = t->model();
    // While the model holds notifications, is in another mode or is quiet, the table is only
    // marked, and flushNotifications sends the rest later. A table without a model notifies at
    // once.
    if (m && (m->holdNotifications() || m->mode != qmNormal || m->quiet)) {
        t->notifyPending = true;
        return;
    }
    // Observers get a list of fields only if nothing but values was written since the last
    // notification and the schema is the same. Anything else is a reset.
    const bool values = !t->resetPending && t->notifiedSchemaVersion == t->schema->version;
    std::vector<int> written;
    // The gathered state is taken and cleared before any observer runs. Cleared afterwards, it
    // would wipe out changes that the observers themselves make.
    written.swap(t->changedSlots);
    t->notifyPending = false;
    t->resetPending = false;
    t->notifiedSchemaVersion = t->schema->version;
    if (t->observers.empty())
        return;
    QStringList fields;
    if (values)
        for (const auto &f : t->schema->fields)
            if (std::find(written.begin(), written.end(), f->slot) != written.end())
                fields << f->name;
    // Observers may add or remove observers while they run, so the loop goes over a copy and
    // checks by id that each is still registered. One added meanwhile waits for the next change.
    const std::vector<Observer> snapshot = t->observers;
    for (const Observer &o : snapshot) {
        const bool still = std::any_of(t->observers.begin(), t->observers.end(), [&](const Observer &x) { return x.id == o.id; });
        if (!still)
            continue;
        if (values && o.values)
            o.values(fields);
        else if (o.reset)
            o.reset();
    }
}

void flushNotifications(ModelData *m)
{
    // The same test as in notifyObservers, which would otherwise just mark the tables again.
    if (m->holdNotifications() || m->mode != qmNormal || m->quiet)
        return;
    // Collected before any is notified, because observers may change the lists of tables. The
    // shared pointers keep the tables alive until their turn.
    std::vector<std::shared_ptr<TableData>> pending;
    for (const auto &db : m->dbs)
        for (const auto &t : db->tables)
            if (t->notifyPending)
                pending.push_back(t);
    if (m->scratch)
        for (const auto &t : m->scratch->tables)
            if (t->notifyPending)
                pending.push_back(t);
    for (const auto &t : pending)
        notifyObservers(t.get(), kHeldChanges);
}

void dataChanged(TableData *t, int slot)
{
    // With -1 all field indexes go, with a slot number only the index of that slot. Other negative
    // values leave them in place, for callers that have updated them.
    if (slot == -1)
        t->fieldIndexes.clear();
    else if (slot >= 0)
        t->fieldIndexes.remove(slot);
    auto &views = t->views;
    // Views are held weakly. One pass marks the living ones as out of date and removes those that
    // are gone.
    views.erase(std::remove_if(views.begin(), views.end(),
                               [](const std::weak_ptr<ViewData> &w) {
                                   auto v = w.lock();
                                   if (v)
                                       v->dirty = true;
                                   return !v;
                               }),
                views.end());
    notifyObservers(t, slot >= 0 ? slot : kAnyChange);
}

void touch(ModelData *m)
{
    if (m && m->journalOn && !m->quiet)
        m->modified = true;
}

static void journal(ModelData *m, UndoOp op)
{
    // Operations are recorded only inside a transaction and while the model is not quiet;
    // otherwise they are dropped. Callers build the operation before they change anything, so that
    // it holds the old state.
    if (m && m->txDepth > 0 && !m->quiet)
        m->undo.push_back(std::move(op));
}

EventDepthGuard::EventDepthGuard(ModelData *m) : m(m)
{
    if (++m->eventDepth > 64) {
        // The destructor does not run when the constructor throws, so the count is put back by
        // hand. 64 nested levels pass and the 65th throws.
        --m->eventDepth;
        throw KRVException(QStringLiteral("Event handlers nested too deeply (more than 64 levels)"), KRVException::Recursion);
    }
}

EventDepthGuard::~EventDepthGuard()
{
    --m->eventDepth;
}

QVTRecord FieldRef::record() const
{
    return QVTRecord(rec);
}

QString FieldRef::fieldName() const
{
    return fs->name;
}

QVTField FieldRef::field() const
{
    return QVTField(rec, fs);
}

// ------------------------------------------------------------ operations

static bool sameStored(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal, and a null differs from any value. The types must match too, since a
    // comparison of variants may convert numbers and take 1 and 1.0 as the same.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    return a.userType() == b.userType() && a == b;
}

// Writes one cell with all that hangs on it: handlers that may refuse, the journal, the key index,
// views and observers, then the handlers told afterwards. The value must already be in storage
// form, as toStorage gives it. Writing the value already there does nothing and raises no event.
void writeValue(const std::shared_ptr<RecordData> &rec, const std::shared_ptr<FieldSchemaData> &f, const QVariant &stored)
{
    if (sameStored(rec->value(f->slot), stored))
        return;
    auto t = rec->table();
    ModelData *m = t ? t->model() : nullptr;
    // A record outside a table, such as one fresh from newRecord, is written without events.
    const bool live = rec->inTable && t && m && m->eventsOn();
    if (live && !f->beforeUpdate->empty()) {
        EventDepthGuard g(m);
        FieldRef ref;
        ref.rec = rec;
        ref.fs = f;
        bool accept = true;
        QVTBeforeUpdateFieldEventList(f->beforeUpdate).dispatch([&](IQVTBeforeUpdateFieldEvent *h, bool flag) {
            // Once a handler has refused, the remaining ones are not asked.
            if (accept)
                h->onBeforeUpdateField(&ref, stored, flag, &accept);
        });
        if (!accept)
            return;
        // A handler may have written this very value itself, which leaves nothing to do.
        if (sameStored(rec->value(f->slot), stored))
            return;
    }
    const bool inTable = rec->inTable && t;
    const bool isKey = inTable && rec->schema->primaryKey() == f.get();
    if (inTable) {
        // The old value is read after the handlers have run, so undo goes back to what the cell
        // held just before this write.
        UndoOp op{UndoOp::Value, t, rec, f->slot, rec->value(f->slot), -1, {}};
        journal(m, std::move(op));
        // The record leaves the chain of its old key before the write and joins that of the new
        // key after it.
        if (isKey)
            unindexRecord(t.get(), rec.get());
    }
    rec->setRaw(f->slot, stored);
    if (inTable) {
        if (isKey)
            indexRecord(t.get(), rec.get());
        touch(m);
        dataChanged(t.get(), f->slot);
    }
    if (live && !f->afterUpdate->empty()) {
        EventDepthGuard g(m);
        FieldRef ref;
        ref.rec = rec;
        ref.fs = f;
        QVTAfterUpdateFieldEventList(f->afterUpdate).dispatch([&](IQVTAfterUpdateFieldEvent *h, bool flag) {
            h->onAfterUpdateField(&ref, flag);
        });
    }
}

static void bumpCounter(TableData *t, RecordData *r)
{
    // 0 means the counter has not been worked out yet; newRecord will find it by a scan that
    // includes this record.
    if (t->nextKey == 0)
        return;
    const quint64 k = recordKey(r);
    // With nextKey at 10, an inserted key 25 moves it to 26 and a key 3 leaves it. The highest
    // 64-bit value is passed over, since adding 1 would wrap to 0.
    if (k >= t->nextKey && k != ~quint64(0))
        t->nextKey = k + 1;
}

static std::shared_ptr<RecordData> adopt(const std::shared_ptr<TableData> &t, const std::shared_ptr<RecordData> &r)
{
    // A record made for this table goes in as it is. For any other the table gets a copy, and the
    // caller's own record stays outside.
    if (r->schema == t->schema)
        return r;
    // a record of another table: copy it by field name
    auto copy = makeRecord(t->schema);
    for (const auto &f : t->schema->fields) {
        const int src = r->schema->findField(f->name);
        if (src < 0)
            continue;
        const auto &sf = r->schema->fields[size_t(src)];
        // The value is read by the type of the source field and converted to that of the target,
        // as the two may differ.
        copy->setRaw(f->slot, toStorage(*f, EVLData::fromStored(sf->dataType, r->value(sf->slot)).asVariant()));
    }
    return copy;
}

// Puts the records in front of position pos, or at the end when pos is negative or past the end.
// The list is taken by value because adopt may replace entries, and the steps below must use the
// records that really go in.
void insertRecords(const std::shared_ptr<TableData> &t, std::vector<std::shared_ptr<RecordData>> recs, int pos)
{
    if (recs.empty())
        return;
    // A record already in a table or given twice is refused here, before the table has changed at
    // all.
    std::unordered_set<RecordData *> seen;
    for (auto &r : recs) {
        if (r->inTable || !seen.insert(r.get()).second)
            throw KRVException(QStringLiteral("The record is already in a table"), KRVException::State);
        r = adopt(t, r);
    }
    ModelData *m = t->model();
    const bool atEnd = pos < 0 || size_t(pos) >= t->recs.size();
    const size_t at = atEnd ? t->recs.size() : size_t(pos);
    t->recs.insert(t->recs.begin() + long(at), recs.begin(), recs.end());
    for (auto &r : recs) {
        r->inTable = true;
        // A record made before a field was added has fewer cells than the schema now has slots.
        if (r->values.size() < t->schema->nextSlot)
            r->values.resize(t->schema->nextSlot);
    }
    // Three records put at position 2 of a table of five leave 2 to 7 to be numbered.
    renumber(t.get(), int(at));
    for (auto &r : recs) {
        indexRecord(t.get(), r.get());
        bumpCounter(t.get(), r.get());
        journal(m, UndoOp{UndoOp::Added, t, r, -1, QVariant(), -1, {}});
    }
    // Records pushed to the end of an index list follow the older ones there as they do in the
    // table. An insert further up could not keep that order, so there the indexes are dropped.
    if (atEnd && !t->fieldIndexes.isEmpty()) {
        // extend the built indexes instead of dropping them
        std::vector<int> built;
        // The slots are listed first because the loop below removes entries from the map it would
        // be walking.
        for (auto it = t->fieldIndexes.begin(); it != t->fieldIndexes.end(); ++it)
            built.push_back(it.key());
        for (int slot : built) {
            const FieldSchemaData *fs = nullptr;
            for (const auto &f : t->schema->fields)
                if (f->slot == slot)
                    fs = f.get();
            FieldIndex *ix = t->fieldIndexes.value(slot).get();
            if (!fs) {
                t->fieldIndexes.remove(slot);
                continue;
            }
            for (auto &r : recs) {
                const QVariant v = r->value(slot);
                if (qvt::isTextType(fs->dataType))
                    ix->textKeys[v.toString()].push_back(r.get());
                else if (fs->dataType == qdtBoolean)
                    ix->numKeys[v.toBool() ? 1 : 0].push_back(r.get());
                else if (qvt::isIntegerType(fs->dataType))
                    ix->numKeys[quint64(v.toLongLong())].push_back(r.get());
                else
                    t->fieldIndexes.remove(slot);
                // Once the index is removed, ix may no longer be used, so the loop ends before the
                // next record.
                if (!t->fieldIndexes.contains(slot))
                    break;
            }
        }
        dataChanged(t.get(), kKeepIndexes);
    } else {
        dataChanged(t.get(), -1);
    }
    touch(m);
    // Handlers run last, when the whole batch is in the table, numbered, indexed and journaled, so
    // the first call already finds all records.
    if (m && m->eventsOn() && !t->schema->afterInsert->empty()) {
        EventDepthGuard g(m);
        QVTAfterInsertRecordEventList list(t->schema->afterInsert);
        for (auto &r : recs)
            list.dispatch([&](IQVTAfterInsertRecordEvent *h, bool) { h->onAfterInsertRecord(r.get()); });
    }
}

// Adds to the list the records that depend on those in it through aggregate foreign keys, and then
// those depending on the added ones. Removing a customer brings in its orders, and these bring in
// their lines.
static void cascade(std::vector<std::shared_ptr<RecordData>> &recs)
{
    std::unordered_set<RecordData *> seen;
    for (auto &r : recs)
        seen.insert(r.get());
    // The list grows during the walk, so it goes by index and reads the size anew each time. The
    // seen set ends it when records refer to one another in a circle.
    for (size_t i = 0; i < recs.size(); ++i) {
        auto t = recs[i]->table();
        if (!t || !recs[i]->inTable)
            continue;
        auto db = t->db.lock();
        if (!db)
            continue;
        const quint64 key = recordKey(recs[i].get());
        // 0 stands for no key. Going on would match dependants whose own reference is 0.
        if (key == 0)
            continue;
        for (const auto &dt : db->tables) {
            for (const auto &f : dt->schema->fields) {
                if (f->kind != qfkForeignKey || !f->aggregate)
                    continue;
                // A foreign key without a master table name refers to its own table, as in a tree
                // of records.
                const bool toMe = f->masterTableName.isEmpty() ? dt == t : sameName(f->masterTableName, t->schema->name);
                if (!toMe)
                    continue;
                for (RecordData *d : qvtexpr::recordsWhereEquals(dt.get(), f.get(), EVLData::fromUInt(key)))
                    if (d->inTable && seen.insert(d).second)
                        recs.push_back(d->shared_from_this());
            }
        }
    }
}

// Entries that are null, outside a table or given twice are passed over. Each table is then
// brought fully up to date in turn, and delete handlers run only after the last one.
void removeRecords(ModelData *m, std::vector<std::shared_ptr<RecordData>> recs, bool withCascade)
{
    recs.erase(std::remove_if(recs.begin(), recs.end(),
                              [](const std::shared_ptr<RecordData> &r) { return !r || !r->inTable || !r->table(); }),
               recs.end());
    {
        std::unordered_set<RecordData *> seen;
        recs.erase(std::remove_if(recs.begin(), recs.end(), [&](const std::shared_ptr<RecordData> &r) { return !seen.insert(r.get()).second; }),
                   recs.end());
    }
    if (recs.empty())
        return;
    if (withCascade)
        cascade(recs);
    // per table: journal in descending position so that undo restores order
    std::vector<std::shared_ptr<TableData>> tables;
    for (auto &r : recs) {
        auto t = r->table();
        if (std::find(tables.begin(), tables.end(), t) == tables.end())
            tables.push_back(t);
    }
    for (auto &t : tables) {
        ModelData *tm = t->model();
        std::vector<std::shared_ptr<RecordData>> mine;
        for (auto &r : recs)
            if (r->table() == t)
                mine.push_back(r);
        // For positions 2 and 5 the journal gets 5, then 2. Read backwards, it puts 2 back before
        // 5, so each returns to a place that is right again.
        std::sort(mine.begin(), mine.end(), [](const auto &a, const auto &b) { return a->pos > b->pos; });
        int lowest = int(t->recs.size());
        for (auto &r : mine) {
            journal(tm, UndoOp{UndoOp::Removed, t, r, -1, QVariant(), r->pos, {}});
            unindexRecord(t.get(), r.get());
            // Records before the lowest position removed keep their numbers, so renumbering starts
            // there.
            lowest = std::min(lowest, r->pos);
        }
        // With the set, one pass over the table takes out all the records, instead of moving the
        // rest once for each.
        std::unordered_set<RecordData *> gone;
        for (auto &r : mine)
            gone.insert(r.get());
        t->recs.erase(std::remove_if(t->recs.begin(), t->recs.end(), [&](const std::shared_ptr<RecordData> &r) { return gone.count(r.get()) > 0; }),
                      t->recs.end());
        for (auto &r : mine) {
            // Done only now, since the sort, the journal and lowest above all needed the old
            // positions.
            r->inTable = false;
            r->pos = -1;
        }
        renumber(t.get(), lowest);
        touch(tm);
        dataChanged(t.get(), -1);
    }
    if (!m)
        m = tables.front()->model();
    // By now all tables are consistent, so a handler does not meet a cascade half done. The list
    // keeps the removed records alive for the handlers to read.
    for (auto &r : recs) {
        auto t = r->table();
        ModelData *tm = t ? t->model() : nullptr;
        if (!t || !tm || !tm->eventsOn() || t->schema->afterDelete->empty())
            continue;
        EventDepthGuard g(tm);
        QVTAfterDeleteRecordEventList(t->schema->afterDelete).dispatch([&](IQVTAfterDeleteRecordEvent *h, bool) { h->onAfterDeleteRecord(r.get()); });
    }
}

// Replaces the record list as a whole. All records are first marked as outside and those of the
// new order then marked as inside, so any left out end up with inTable false and position -1.
static void restoreOrder(TableData *t, std::vector<std::shared_ptr<RecordData>> order)
{
    for (auto &r : t->recs) {
        r->inTable = false;
        r->pos = -1;
    }
    t->recs = std::move(order);
    for (auto &r : t->recs)
        r->inTable = true;
    renumber(t, 0);
    rebuildIdIndex(t);
    dataChanged(t, -1);
}

void clearTable(const std::shared_ptr<TableData> &t)
{
    if (t->recs.empty())
        return;
    ModelData *m = t->model();
    // The whole list goes into the journal as one operation, which keeps the records alive. No
    // delete handlers are called and nothing cascades.
    journal(m, UndoOp{UndoOp::Order, t, nullptr, -1, QVariant(), -1, t->recs});
    restoreOrder(t.get(), {});
    // The next newRecord works the counter out again, which for an empty table starts at pkMinVal,
    // or at 1 if that is 0.
    t->nextKey = 0;
    touch(m);
}

void sortRecords(std::vector<std::shared_ptr<RecordData>> &rows, const std::vector<bool> &desc,
                 const std::function<EVLData(RecordData *, size_t)> &key)
{
    struct Item {
        std::shared_ptr<RecordData> r;
        std::vector<EVLData> keys;
    };
    // The keys are read once per record before sorting, so calculated fields are not evaluated
    // again at every comparison. The length of desc gives the number of keys.
    std::vector<Item> items;
    items.reserve(rows.size());
    for (auto &r : rows) {
        Item it{r, {}};
        for (size_t i = 0; i < desc.size(); ++i)
            it.keys.push_back(key(r.get(), i));
        items.push_back(std::move(it));
    }
    // The sort is stable, so records with equal keys keep their present order, in descending sorts
    // too. A later key counts only when all earlier ones are equal.
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        for (size_t i = 0; i < desc.size(); ++i) {
            const int c = qvtexpr::compare(a.keys[i], b.keys[i]);
            if (c != 0)
                return desc[i] ? c > 0 : c < 0;
        }
        return false;
    });
    rows.clear();
    for (auto &it : items)
        rows.push_back(std::move(it.r));
}

// A leading "-" turns the direction of one field: "Name;-Date" sorts names up and dates down, and
// with ascending false names down and dates up. An unknown name throws before the table is
// touched.
void sortTable(const std::shared_ptr<TableData> &t, const QString &fields, bool ascending)
{
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<const FieldSchemaData *> fs;
    std::vector<bool> desc;
    for (QString n : names) {
        n = n.trimmed();
        bool d = !ascending;
        if (n.startsWith(QLatin1Char('-'))) {
            d = !d;
            n = n.mid(1).trimmed();
        }
        const int idx = t->schema->findField(n);
        if (idx < 0)
            throw KRVException(QStringLiteral("Unknown field '%1' in sort of table '%2'").arg(n, t->schema->name), KRVException::UnknownName);
        fs.push_back(t->schema->fields[size_t(idx)].get());
        desc.push_back(d);
    }
    if (fs.empty() || t->recs.size() < 2)
        return;
    std::vector<std::shared_ptr<RecordData>> order = t->recs;
    sortRecords(order, desc, [&](RecordData *r, size_t i) { return readValue(r, fs[i]); });
    // A table already in order is left alone: no journal entry, no notification and no mark as
    // modified.
    if (order == t->recs)
        return;
    ModelData *m = t->model();
    journal(m, UndoOp{UndoOp::Order, t, nullptr, -1, QVariant(), -1, t->recs});
    restoreOrder(t.get(), std::move(order));
    touch(m);
}

// The table knows its database but is not added to the database's list; the caller does that and
// holds the only owning pointer until then.
std::shared_ptr<TableData> createTable(const std::shared_ptr<DatabaseData> &db)
{
    auto t = std::make_shared<TableData>();
    t->schema = std::make_shared<TableSchemaData>();
    t->schema->table = t;
    t->db = db;
    return t;
}

// Makes a record with its key and defaults filled in but does not put it into the table;
// insertRecords does that.
std::shared_ptr<RecordData> newRecord(const std::shared_ptr<TableData> &t)
{
    auto r = makeRecord(t->schema);
    FieldSchemaData *pk = t->schema->primaryKey();
    if (pk) {
        quint64 key = 0;
        if (t->schema->queryId) {
            QVariant v;
            t->schema->queryId->onQueryIDValue(r.get(), &v);
            key = v.toULongLong();
        } else {
            // The first key takes a scan: with keys 3 and 8 present the next is 9, or 100 if
            // pkMinVal is 100. From then on the counter is kept, and bumpCounter lifts it past
            // inserted keys.
            if (t->nextKey == 0) {
                quint64 next = std::max<quint64>(t->schema->pkMinVal, 1);
                for (const auto &x : t->recs) {
                    const quint64 k = recordKey(x.get());
                    if (k >= next && k != ~quint64(0))
                        next = k + 1;
                }
                t->nextKey = next;
            }
            // The counter moves on even if the record is never inserted, which leaves a gap
            // instead of giving one key to two new records.
            key = t->nextKey++;
        }
        r->setRaw(pk->slot, toStorage(*pk, QVariant(key)));
    }
    for (const auto &f : t->schema->fields) {
        // The key is set already, and the expression of a calculated field is its formula, not a
        // default to store.
        if (f.get() == pk || f->kind == qfkCalculated || f->defaultExpr.trimmed().isEmpty())
            continue;
        QVariant v;
        try {
            auto e = qvtexpr::parse(f->defaultExpr);
            const EVLData d = qvtexpr::evalExpr(*e, r.get(), t.get());
            v = d.isNull() ? QVariant() : toStorage(*f, d.asVariant());
        } catch (const KRVException &) {
            // A default that cannot be parsed or evaluated as an expression is taken as plain text
            // for the field's type.
            v = storageFromText(f->dataType, f->defaultExpr);
        }
        r->setRaw(f->slot, v);
    }
    return r;
}

} // namespace qvtd
