// Name matching of fields, tables and databases, and the schema and
// table objects' own small queries.
#include "QVTData_p.h"

#include <atomic>

namespace qvtd {

// Dropping case and underscores makes "Order_ID" and "orderid" the same key, so both find the same
// field or table.
QString looseKey(const QString &name)
{
    QString k = name.toLower();
    k.remove(QLatin1Char('_'));
    return k;
}

// The first compare settles names that differ only in case. In the walk, underscores are skipped
// on both sides before each pair, so their place and number don't count: "Order_Id" equals
// "orderid_", and a name of underscores alone equals an empty one.
bool sameName(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    // Equal lower-cased without underscores; walked in place while both
    // sides are ASCII, else through the keys.
    const QChar *p = a.constData(), *pe = p + a.size();
    const QChar *q = b.constData(), *qe = q + b.size();
    for (;;) {
        while (p != pe && *p == QLatin1Char('_'))
            ++p;
        while (q != qe && *q == QLatin1Char('_'))
            ++q;
        if (p == pe || q == qe)
            return p == pe && q == qe;
        ushort x = p->unicode(), y = q->unicode();
        // Equal units pass as they are, but unequal ones may still be the two cases of one letter,
        // which the ASCII folding below can't tell. The answer then comes from the keys of the
        // whole names, not of what is left.
        if (x >= 0x80 || y >= 0x80) {
            if (x == y) {
                ++p;
                ++q;
                continue;
            }
            return looseKey(a) == looseKey(b);
        }
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
        ++p;
        ++q;
    }
}

// Each pass goes over all fields before a looser one starts, so a better match wins over an
// earlier field: with "ID" and "id", a search for "id" gives 1, not 0. The answer is cached until
// the version moves, misses (-1) included, so whoever renames or moves a field must also give the
// schema a new version.
int TableSchemaData::findField(const QString &name) const
{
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
    // Callers may ask for endlessly many different names; emptying the cache past 4096 bounds its
    // memory and costs only repeated searches.
    if (nameCache.size() > 4096)
        nameCache.clear();
    nameCache.insert(name, found);
    return found;
}

// Gives for each field its position in the other schema, or -1 where that has none. Only the map
// for the last other schema is kept, so the returned reference changes its contents when the next
// call names a different one. Both versions are compared, as a rename on either side can change a
// match.
const std::vector<int> &TableSchemaData::fieldsIn(const TableSchemaData &other) const
{
    if (fromSchema != &other || fromVersion != other.version || fromOwnVersion != version || fromFields.size() != fields.size()) {
        fromFields.clear();
        for (const auto &f : fields)
            fromFields.push_back(other.findField(f->name));
        fromSchema = &other;
        fromVersion = other.version;
        fromOwnVersion = version;
    }
    return fromFields;
}

// The first field of the key kind wins, and -1 means there is none. The version and field count
// are stored beside the answer so that a later reader can tell whether it still holds.
int TableSchemaData::findPrimaryKey() const
{
    pkFound = -1;
    for (size_t i = 0; i < fields.size() && pkFound < 0; ++i)
        if (fields[i]->kind == qfkPrimaryKey)
            pkFound = int(i);
    pkFoundVersion = version;
    pkFoundCount = fields.size();
    return pkFound;
}

// The list holds positions in fields, not slots. The key is left out because newRecord sets it by
// itself, and a default of blanks counts as none. The next call rewrites the same vector, which is
// why newRecord copies it before it evaluates defaults.
const std::vector<int> &TableSchemaData::findDefaulted() const
{
    defaulted.clear();
    const FieldSchemaData *pk = primaryKey();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldSchemaData *f = fields[i].get();
        if (f != pk && f->kind != qfkCalculated && !f->defaultExpr.trimmed().isEmpty())
            defaulted.push_back(int(i));
    }
    defaultedVersion = version;
    defaultedCount = fields.size();
    return defaulted;
}

// Caches tell schemas apart by this number. Relaxed order is enough, since the numbers must only
// differ and guard no other data; the first one given is 1.
quint64 nextSchemaVersion()
{
    // Schemas of models on other threads change too: no two get one number.
    static std::atomic<quint64> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The new version must be set before dataChanged: views compare it with the one they were read at,
// and notifyObservers sends a reset instead of a list of fields when it differs from the last
// notified one. A schema whose table is gone just gets the version.
void TableSchemaData::changed()
{
    version = nextSchemaVersion();
    if (auto t = table.lock()) {
        t->fieldIndexes.clear();
        t->idIndexValid = false;
        dataChanged(t.get());
    }
}

// The slot names the field's cell in every record and stays with it when its position changes, so
// it comes from a counter and not from the size of fields. The new field is not yet in fields;
// adding it is left to the caller.
std::shared_ptr<FieldSchemaData> TableSchemaData::newField(int kind)
{
    auto f = std::make_shared<FieldSchemaData>();
    f->kind = kind;
    f->slot = nextSlot++;
    return f;
}

// The slot and the owner are not copied, so the field keeps its own cells and schema. The extended
// properties are copied one by one, so later edits of one field don't show in the other.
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
    ext = std::make_shared<ExtPropsData>();
    for (const auto &p : o.ext->items)
        ext->items.push_back(std::make_shared<ExtPropData>(*p));
    if (masterTableName != o.masterTableName) {
        masterTableName = o.masterTableName;
        tablePlacesChanged();
    }
    aggregate = o.aggregate;
    relationship = o.relationship;
    fkOption = o.fkOption;
}

// An exact name wins over one that differs in case, and that over one that differs in underscores,
// whatever the order of the tables.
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

// A database's own name comes before any second name, even that of an earlier database.
// Underscores count here, unlike for tables. Empty second names are skipped, or an empty n would
// find the first database without one.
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

namespace {
// Counts events that can change which table a name or link leads to: tables created, tables,
// databases or models destroyed, master names changed. A resolved table kept with an older count
// has to be looked up again.
std::atomic<quint64> tablePlaces{1};
}

quint64 tablePlacesVersion() { return tablePlaces.load(std::memory_order_relaxed); }

void tablePlacesChanged() { tablePlaces.fetch_add(1, std::memory_order_relaxed); }

DatabaseData::~DatabaseData() { tablePlacesChanged(); }

ModelData::~ModelData() { tablePlacesChanged(); }

// Handles may keep records alive after their table. They are marked as standing in no table, since
// insertRecords refuses a record that still claims one, and their index marks go because the index
// dies with the table.
TableData::~TableData()
{
    tablePlacesChanged();
    for (const auto &r : recs) {
        r->inTable = false;
        r->pos = -1;
        r->idNext = nullptr;
        r->indexed = false;
    }
}

// The raw pointer keeps nothing alive, so it is good only while something else owns the model. A
// table outside a database, or in one without a model, gives null, which journal, touch and
// notifyObservers accept.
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

// Empty when the field's schema is gone or belongs to no living table.
std::shared_ptr<TableData> tableOfSchema(const FieldSchemaData *f)
{
    if (auto s = f->owner.lock())
        return s->table.lock();
    return nullptr;
}

} // namespace qvtd
