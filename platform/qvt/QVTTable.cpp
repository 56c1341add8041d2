// Table, view, tables and database handles.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTDatabase.h"
#include "QVTExpr_p.h"
#include "QVTModel.h"
#include "QVTTable.h"
#include "QVTTables.h"
#include "QVTView.h"

#include <algorithm>

using namespace qvtd;

namespace {

// Guard for the calls that need a table: a null handle throws with the State code, the call's name
// in the text. The plain getters don't use it; they answer a null handle with an empty value.
void need(const std::shared_ptr<TableData> &d, const char *what)
{
    if (!d)
        throw KRVException(QStringLiteral("%1 on a null table").arg(QLatin1String(what)), KRVException::State);
}

// Plain ASCII without NUL, as CellStore::isAscii asks of bytes.
bool isAscii(const QString &text)
{
    // Ors all units together instead of stopping at the first bad one: the result stays below 0x80
    // only if each unit does. "aé" gives 0x61 | 0xE9 = 0xE9 and fails. NUL adds no bits, hence its
    // own flag. Empty and null texts both pass, so a caller that tells them apart must test for
    // null itself.
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    char16_t any = 0;
    bool nul = false;
    for (int k = 0; k < text.size(); ++k) {
        any |= c[k];
        nul |= c[k] == 0;
    }
    return any < 0x80 && !nul;
}

// Keeps the list's order but leaves out null handles, so the result can be shorter than the list.
std::vector<std::shared_ptr<RecordData>> toData(const QVTRecordList &list)
{
    std::vector<std::shared_ptr<RecordData>> out;
    out.reserve(size_t(list.count()));
    // (one count taken per record: data() hands out a copy)
    for (const QVTRecord &r : list)
        if (!r.isNull())
            out.push_back(r.data());
    return out;
}

// Fills out (emptied first, its capacity kept).
void filtered(TableData *t, const QString &filter, const QVTFilterRecordEvent &event, std::vector<std::shared_ptr<RecordData>> &out)
{
    out.clear();
    if (filter.trimmed().isEmpty()) {
        // A copy of the table's list, not a view of it: the event below runs on this copy, and its
        // shared pointers keep the records alive whatever the handler does to the table.
        out.assign(t->recs.begin(), t->recs.end());
    } else {
        auto e = qvtexpr::compile(filter, t);
        // A filter that is false for every record returns with out still empty, without visiting a
        // record or calling the event.
        if (qvtexpr::isConstFalse(*e))
            return;
        for (RecordData *r : qvtexpr::select(*e, t))
            out.push_back(r->shared_from_this());
    }
    if (!event.isNull()) {
        // The event sees only records the filter let through, and can only take away from them.
        // remove_if keeps the survivors in their order.
        out.erase(std::remove_if(out.begin(), out.end(), [&](const std::shared_ptr<RecordData> &r) { return !event.function()(QVTRecord(r)); }),
                  out.end());
    }
}

std::vector<std::shared_ptr<RecordData>> filtered(TableData *t, const QString &filter, const QVTFilterRecordEvent &event)
{
    std::vector<std::shared_ptr<RecordData>> out;
    filtered(t, filter, event, out);
    return out;
}

} // namespace

QString QVTTable::name() const { return d ? d->schema->name : QString(); }

void QVTTable::setName(const QString &name)
{
    need(d, "setName");
    d->schema->name = name;
    // Name look-ups depend on a table's name as much as on which tables a database lists, so this
    // call is made here as well as in QVTTables::add, remove and clear.
    tablePlacesChanged();
    d->schema->changed();
}

QString QVTTable::displayName() const { return d ? d->schema->displayName : QString(); }
void QVTTable::setDisplayName(const QString &caption) { if (d) d->schema->displayName = caption; }
QVTTableSchema QVTTable::tableSchema() const { return d ? QVTTableSchema(d->schema) : QVTTableSchema(); }
QVTDatabase QVTTable::database() const { return d ? QVTDatabase(d->db.lock()) : QVTDatabase(); }

QVTModel QVTTable::model() const
{
    if (!d)
        return QVTModel();
    // Both links, table to database and database to model, are weak. The local pointer keeps the
    // database alive while its model is read; if either is gone the result is a null handle.
    auto db = d->db.lock();
    return db ? QVTModel(db->model.lock()) : QVTModel();
}

namespace {

// Reads mostly walk a table in order, and a record handle waits for its
// record's memory: the record some places ahead is asked for now.
constexpr int kReadLines = 6;
void readAhead(const TableData *t, size_t index)
{
    // At index 10 the record at 26 is asked for. In a table of 20 records, index 4 already asks
    // for nothing, as 4 + 16 reaches the end.
    constexpr size_t kAhead = 16;
    if (index + kAhead >= t->recs.size())
        return;
    const char *next = reinterpret_cast<const char *>(t->recs[index + kAhead].get());
    // Six lines of 64 bytes, from 64 before the record's address to 320 after it. Only the list's
    // pointer is read here; a prefetch is a hint and does not fault, so a record shorter than that
    // is no problem.
    for (int line = -1; line < kReadLines - 1; ++line)
        __builtin_prefetch(next + 64 * line); // from the shared count before the record
}

} // namespace

int QVTTable::recordCount() const { return d ? int(d->recs.size()) : 0; }

QVTRecord QVTTable::records(int index) const
{
    // The negative test has to come before the cast: -1 as size_t would be a huge number, and the
    // comparison is meant for real positions only.
    if (!d || index < 0 || size_t(index) >= d->recs.size())
        return QVTRecord();
    readAhead(d.get(), size_t(index));
    return QVTRecord(d->recs[size_t(index)]);
}

QVTRecordRef QVTTable::recordRef(int index) const
{
    if (!d || index < 0 || size_t(index) >= d->recs.size())
        return QVTRecordRef();
    readAhead(d.get(), size_t(index));
    // Takes no share in the record, unlike records(): the reference is usable only while something
    // else, such as the table, keeps the record alive.
    return QVTRecordRef(d->recs[size_t(index)].get());
}

QVTRecord QVTTable::findByID64(quint64 id) const
{
    if (!d)
        return QVTRecord();
    RecordData *r = findByKey(d.get(), id);
    return r ? QVTRecord(r->shared_from_this()) : QVTRecord();
}

QVTRecord QVTTable::locate(const QString &fields, const QVariant &value) const
{
    if (!d)
        return QVTRecord();
    if (!fields.contains(QLatin1Char(';'))) {
        // One field, the common case: no lists, and the first hit straight
        // from the index.
        if (fields.isEmpty())
            return QVTRecord();
        // Trimming makes a new string, so it is done only when there is a space at either end.
        const bool padded = fields.front().isSpace() || fields.back().isSpace();
        const int idx = d->schema->findField(padded ? fields.trimmed() : fields);
        if (idx < 0)
            throw KRVException(QStringLiteral("Unknown field '%1' in table '%2'").arg(fields, d->schema->name), KRVException::UnknownName);
        const FieldSchemaData *f = d->schema->fields[size_t(idx)].get();
        // The value is first converted to the field's stored form, then read back as the field's
        // type, so that the text "12" can match a number field. An invalid value becomes null and
        // looks for empty cells.
        const EVLData key = EVLData::fromStored(f->dataType, value.isValid() ? toStorage(*f, value) : QVariant());
        // The result below is a reference and may refer to this vector, so scratch must live as
        // long as hits is used.
        std::vector<RecordData *> scratch;
        const std::vector<RecordData *> &hits = qvtexpr::recordsWhereEquals(d.get(), f, key, scratch);
        return hits.empty() ? QVTRecord() : QVTRecord(hits.front()->shared_from_this());
    }
    // Empty names are skipped: "a;" leaves one name and takes the value whole, while ";" leaves
    // none and ends in a null record further down.
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    if (names.size() > 1) {
        if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QStringList)
            values = value.toList();
        else
            for (const QString &p : value.toString().split(QLatin1Char(';')))
                values.append(p);
        // Names and values are paired by position, so a differing count is an error rather than a
        // partial match.
        if (values.size() != names.size())
            throw KRVException(QStringLiteral("locate: %1 fields but %2 values").arg(names.size()).arg(values.size()), KRVException::General);
    } else {
        values.append(value);
    }
    std::vector<const FieldSchemaData *> fs;
    std::vector<EVLData> keys;
    for (int i = 0; i < names.size(); ++i) {
        const int idx = d->schema->findField(names[i].trimmed());
        if (idx < 0)
            throw KRVException(QStringLiteral("Unknown field '%1' in table '%2'").arg(names[i], d->schema->name), KRVException::UnknownName);
        const FieldSchemaData *f = d->schema->fields[size_t(idx)].get();
        fs.push_back(f);
        const QVariant stored = values[i].isValid() ? toStorage(*f, values[i]) : QVariant();
        keys.push_back(EVLData::fromStored(f->dataType, stored));
    }
    if (fs.empty())
        return QVTRecord();
    // Only the first field is searched for; the others are compared on each of its hits. Putting
    // the most selective field first leaves the fewest records to compare.
    for (RecordData *r : qvtexpr::recordsWhereEquals(d.get(), fs[0], keys[0])) {
        bool all = true;
        for (size_t i = 1; i < fs.size() && all; ++i)
            all = qvtexpr::compare(readValue(r, fs[i]), keys[i]) == 0;
        if (all)
            return QVTRecord(r->shared_from_this());
    }
    return QVTRecord();
}

QVTRecord QVTTable::locateEx(const QString &filter, int start) const
{
    if (!d)
        return QVTRecord();
    auto e = qvtexpr::compile(filter, d.get());
    // The start position is tested on the hits of the filter, by each record's own position in the
    // table, so a start above 0 does not narrow what the filter is applied to.
    for (RecordData *r : qvtexpr::select(*e, d.get()))
        if (r->pos >= start)
            return QVTRecord(r->shared_from_this());
    return QVTRecord();
}

quint64 QVTTable::layoutStamp() const
{
    return d ? d->recs.stamp() : 0;
}

// Works in two passes because the record and its packed texts share one allocation: the first
// decides which texts pack and adds up their bytes, the second writes them. For "AB", "é", "C" the
// first and last are packed and the middle one goes through setAsString.
QVTRecord QVTTable::newRecord(std::initializer_list<NewText> texts) const
{
    need(d, "newRecord");
    if (texts.size() == 0)
        return QVTRecord(qvtd::newRecord(d));
    const auto &fields = d->schema->fields;
    // The first few plain ASCII texts go into the record's own block.
    constexpr size_t kPacked = 8;
    bool packs[kPacked] = {};
    size_t extra = 0;
    size_t n = 0;
    for (const NewText &t : texts) {
        // Texts past the eighth, an index out of range and fields that are not text are left
        // unpacked, and setAsString deals with them in the second pass.
        if (n < kPacked && t.index >= 0 && size_t(t.index) < fields.size() && qvt::isTextType(fields[size_t(t.index)]->dataType)) {
            const int size = t.text ? t.text->size() : t.size;
            // A null QString is not packed, though an empty one is, so that the difference between
            // null and empty is left to setAsString. A negative size is not packed either.
            packs[n] = t.text ? !t.text->isNull() && isAscii(*t.text) : t.size >= 0 && CellStore::isAscii(t.chars, t.size);
            if (packs[n])
                extra += CellStore::packedBytes(size);
        }
        // Counts every text, packed or not: packs is indexed by position in the list, so both
        // passes must step alike.
        ++n;
    }
    char *room = nullptr;
    auto r = qvtd::newRecord(d, extra, &room);
    n = 0;
    for (const NewText &t : texts) {
        if (n < kPacked && packs[n]) {
            const int slot = fields[size_t(t.index)]->slot;
            // The slot may already hold a default, or an earlier text of this call for the same
            // field. It is emptied before the packed text takes its place, and the later text
            // wins.
            r->values.clear(slot);
            if (t.text)
                r->values.packText(slot, reinterpret_cast<const char16_t *>(t.text->constData()), t.text->size(), &room);
            else
                r->values.packText(slot, t.chars, t.size, &room);
        } else {
            QVTRecord(r).setAsString(t.index, t.text ? *t.text : QString::fromLatin1(t.chars, t.size));
        }
        ++n;
    }
    return QVTRecord(std::move(r));
}

void QVTTable::append(const QVTRecord &record)
{
    need(d, "append");
    if (!record.data())
        throw KRVException(QStringLiteral("append of a null record to table '%1'").arg(name()), KRVException::State);
    // Position -1 stands for the end of the table.
    insertRecords(d, {record.data()}, -1);
}

void QVTTable::append(const QVTRecordList &records)
{
    need(d, "append");
    // Held here even if a handler empties the list (a copy of the list's
    // vector, shared, not copied).
    const QVector<QVTRecord> held = records.d ? *records.d : QVector<QVTRecord>();
    insertRecords(d, toData(records), -1, true);
}

void QVTTable::reserve(int records)
{
    need(d, "reserve");
    if (records <= 0)
        return;
    // Reserving covers the record list in any case, but the key index only when it is in use; one
    // still to be built on demand gets no room here.
    d->recs.reserve(size_t(records));
    if (d->idIndexValid)
        d->idIndex.reserve(size_t(records));
}

void QVTTable::setKeyIndexOnDemand(bool onDemand)
{
    need(d, "setKeyIndexOnDemand");
    // Setting the same mode again must not drop an index that a look-up has already built.
    if (d->idIndexOnDemand == onDemand)
        return;
    d->idIndexOnDemand = onDemand;
    // Switching to on-demand drops the index and marks it invalid, so it is not consulted while
    // empty. Switching back changes only the flag and builds nothing here.
    if (onDemand) {
        d->unfiled.clear();
        d->idIndex.clear();
        d->idIndexValid = false;
    }
}

void QVTTable::insert(int position, const QVTRecord &record)
{
    need(d, "insert");
    if (!record.data())
        throw KRVException(QStringLiteral("insert of a null record into table '%1'").arg(name()), KRVException::State);
    // A negative position means the front here. Without the clamp, -1 would reach insertRecords as
    // its sign for appending.
    insertRecords(d, {record.data()}, std::max(position, 0));
}

// Builds every copy before inserting any, then inserts them in one call. An error while a value is
// converted thus leaves the table as it was.
static void copyInto(const std::shared_ptr<TableData> &t, const std::vector<std::shared_ptr<RecordData>> &src)
{
    std::vector<std::shared_ptr<RecordData>> made;
    made.reserve(src.size());
    const FieldSchemaData *pk = t->schema->primaryKey();
    for (const auto &s : src) {
        auto r = qvtd::newRecord(t);
        for (const auto &f : t->schema->fields) {
            const int i = s->schema->findField(f->name);
            // A field the source lacks keeps what newRecord put there, its default or key.
            if (i < 0)
                continue;
            const auto &sf = s->schema->fields[size_t(i)];
            const QVariant v = s->value(sf->slot);
            // A calculated field's value comes from its expression, not from its slot, so it is
            // evaluated on the source record and the result stored as a plain value.
            if (sf->kind == qfkCalculated && !sf->defaultExpr.isEmpty()) {
                const EVLData cv = readValue(s.get(), sf.get());
                r->setRaw(f->slot, cv.isNull() ? QVariant() : toStorage(*f, cv.asVariant()));
            } else {
                // Goes from the source's stored form to a typed value and then to the target's
                // stored form, since fields of one name may differ in type. A null in the source
                // is written too, and replaces the target's default.
                r->setRaw(f->slot, v.isValid() ? toStorage(*f, EVLData::fromStored(sf->dataType, v).asVariant()) : QVariant());
            }
        }
        (void)pk;
        made.push_back(std::move(r));
    }
    insertRecords(t, std::move(made), -1);
}

void QVTTable::appendFrom(const QVTTable &source)
{
    need(d, "appendFrom");
    if (!source.d)
        return;
    // The list is copied first, so a table can be appended to itself: the copies are made from the
    // records it had at the call.
    copyInto(d, std::vector<std::shared_ptr<RecordData>>(source.d->recs));
}

void QVTTable::appendFrom(const QVTRecordList &source)
{
    need(d, "appendFrom");
    copyInto(d, toData(source));
}

void QVTTable::remove(const QVTRecord &record)
{
    need(d, "remove");
    // A record that is null, not in a table or in another table is ignored without an error, so
    // removing the same record twice is harmless. The null test comes first because the others
    // read the record.
    if (!record.data() || !record.data()->inTable || record.data()->table() != d)
        return;
    removeRecords(d->model(), {record.data()}, true);
}

void QVTTable::clear()
{
    need(d, "clear");
    clearTable(d);
}

void QVTTable::sort(const QString &fields, bool ascending)
{
    need(d, "sort");
    sortTable(d, fields, ascending);
}

QVTRecordList QVTTable::createRecordList(const QString &filter, const QVTFilterRecordEvent &event) const
{
    QVTRecordList out = QVTRecordList::create();
    if (!d)
        return out;
    for (auto &r : filtered(d.get(), filter, event))
        out.add(QVTRecord(r));
    return out;
}

QVTView QVTTable::createView(const QString &filter, const QVTFilterRecordEvent &event) const
{
    need(d, "createView");
    auto v = std::make_shared<ViewData>();
    // The view refers to its table weakly: holding a view does not keep the table, and a view
    // whose table is gone reads as empty.
    v->table = d;
    if (!filter.trimmed().isEmpty())
        qvtexpr::compile(filter, d.get()); // reject bad filters now
    v->filter = filter;
    v->predicate = event.function();
    d->views.push_back(v);
    return QVTView(v);
}

EVLData QVTTable::evalExpr(const QString &expression) const
{
    if (!d)
        return EVLData();
    auto e = qvtexpr::compile(expression, d.get());
    // Evaluated with no current record, so the expression has to stand on the table as a whole.
    return qvtexpr::evalExpr(*e, nullptr, d.get());
}

int QVTTable::addObserver(std::function<void()> onReset)
{
    // Without a second function, changes that only write values are reported through onReset too.
    return addObserver(std::move(onReset), nullptr);
}

int QVTTable::addObserver(std::function<void()> onReset, std::function<void(const QStringList &)> onValues)
{
    need(d, "addObserver");
    // Ids count up and are not handed out again on removal, so an old id does not come to mean a
    // newer observer.
    const int id = d->nextObserverId++;
    d->observers.push_back(Observer{id, std::move(onReset), std::move(onValues)});
    return id;
}

void QVTTable::removeObserver(int id)
{
    if (!d)
        return;
    auto &o = d->observers;
    o.erase(std::remove_if(o.begin(), o.end(), [&](const Observer &x) { return x.id == id; }), o.end());
}

// ----------------------------------------------------------------------- view

// Slots of the plain fields an expression reads; all when it may read
// more than those (lookups, calculated fields, functions, outer names).
static void collectReads(const qvtexpr::Node &n, const TableSchemaData *s, std::vector<int> &out, bool &all)
{
    using qvtexpr::Op;
    // Once all is set the slots collected so far are incomplete and no longer matter, so the rest
    // of the tree is skipped.
    if (all)
        return;
    switch (n.op) {
    case Op::Field: {
        // Only a single-step path without a tilde that names a field of this table counts as
        // plain. A calculated field reads others through its own expression, so it sets all.
        const int idx = n.path.size() == 1 && !n.path[0].tilde ? s->findField(n.path[0].name) : -1;
        if (idx < 0 || s->fields[size_t(idx)]->kind == qfkCalculated) {
            all = true;
            return;
        }
        // A field used twice is listed twice; the list is not made unique.
        out.push_back(s->fields[size_t(idx)]->slot);
        break;
    }
    case Op::Outer:
    case Op::At:
    case Op::Amp:
    case Op::Call:
    case Op::Bracket:
    case Op::Star:
        all = true;
        return;
    default:
        break;
    }
    // Other operators read nothing themselves, so their arguments decide: a comparison of a field
    // with a number adds just that field's slot.
    for (const auto &a : n.args)
        collectReads(*a, s, out, all);
}

// Rebuilds the rows only when the view is dirty; recordCount, records and indexOf each call it
// first, so a run of changes costs one rebuild at the next read. Along with the rows it notes
// which fields the filter and sort depend on.
static void refresh(ViewData *v)
{
    if (!v->dirty)
        return;
    v->rows.clear();
    auto t = v->table.lock();
    // With the table gone the rows stay empty and the view stays dirty, so later reads end here
    // again.
    if (!t)
        return;
    filtered(t.get(), v->filter, QVTFilterRecordEvent(v->predicate), v->rows);
    v->reads.clear();
    // A predicate is a function that may look at anything, so no list of slots can cover it.
    v->readsAll = bool(v->predicate);
    // The slots were looked up in this version of the schema and mean nothing certain for another.
    v->readsVersion = t->schema->version;
    if (!v->filter.trimmed().isEmpty()) {
        const auto e = qvtexpr::compile(v->filter, t.get());
        if (e->root)
            collectReads(*e->root, t->schema.get(), v->reads, v->readsAll);
    }
    // For "-date;name" this compiles date and name, with desc holding true and false.
    const QStringList keys = v->sortExpr.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!keys.isEmpty()) {
        std::vector<std::shared_ptr<qvtexpr::Expr>> exprs;
        std::vector<bool> desc;
        for (QString k : keys) {
            k = k.trimmed();
            bool down = false;
            if (k.startsWith(QLatin1Char('-'))) {
                down = true;
                k = k.mid(1);
            }
            exprs.push_back(qvtexpr::compile(k, t.get()));
            desc.push_back(down);
            // Sort keys count as reads as well: a new value in one can move a row even when the
            // filter does not use it.
            if (exprs.back()->root)
                collectReads(*exprs.back()->root, t->schema.get(), v->reads, v->readsAll);
        }
        sortRecords(v->rows, desc, [&](RecordData *r, size_t i) { return qvtexpr::evalExpr(*exprs[i], r, t.get()); });
    }
    // Cleared last: if a filter or key fails to compile, the exception leaves the view dirty and
    // the next read tries again.
    v->dirty = false;
}

QVTTable QVTView::table() const { return d ? QVTTable(d->table.lock()) : QVTTable(); }
QString QVTView::filter() const { return d ? d->filter : QString(); }

void QVTView::setFilter(const QString &filter)
{
    if (!d)
        return;
    auto t = d->table.lock();
    // Checked before anything is stored, so a bad filter throws and the view keeps its old one.
    if (t && !filter.trimmed().isEmpty())
        qvtexpr::compile(filter, t.get());
    d->filter = filter;
    // Marked dirty before the observers are told, since one that reads the view from its callback
    // must get rows of the new filter.
    d->dirty = true;
    if (t)
        notifyObservers(t.get());
}

QString QVTView::sortExpr() const { return d ? d->sortExpr : QString(); }

void QVTView::sort(const QString &fields)
{
    if (!d)
        return;
    auto t = d->table.lock();
    // Checks each key before the new order is stored. The keys are taken apart just as in refresh,
    // minus sign included; the two must stay alike, or a key accepted here could fail there.
    if (t)
        for (QString k : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            k = k.trimmed();
            if (k.startsWith(QLatin1Char('-')))
                k = k.mid(1);
            qvtexpr::compile(k, t.get());
        }
    d->sortExpr = fields;
    d->dirty = true;
    if (t)
        notifyObservers(t.get());
}

int QVTView::recordCount() const
{
    if (!d)
        return 0;
    refresh(d.get());
    return int(d->rows.size());
}

QVTRecord QVTView::records(int index) const
{
    if (!d)
        return QVTRecord();
    refresh(d.get());
    if (index < 0 || size_t(index) >= d->rows.size())
        return QVTRecord();
    return QVTRecord(d->rows[size_t(index)]);
}

int QVTView::indexOf(const QVTRecord &record) const
{
    if (!d)
        return -1;
    refresh(d.get());
    // Compares records by identity, not by their values, walking the rows from the start; calling
    // it for each row of a large view takes quadratic time.
    for (size_t i = 0; i < d->rows.size(); ++i)
        if (d->rows[i] == record.data())
            return int(i);
    return -1;
}

// --------------------------------------------------------------------- tables

int QVTTables::count() const { return d ? int(d->tables.size()) : 0; }

QVTTable QVTTables::items(int index) const
{
    if (!d || index < 0 || size_t(index) >= d->tables.size())
        return QVTTable();
    return QVTTable(d->tables[size_t(index)]);
}

QVTTable QVTTables::find(const QString &name) const { return d ? QVTTable(d->findTable(name)) : QVTTable(); }

QVTTable QVTTables::New(int kind) const
{
    if (!d)
        throw KRVException(QStringLiteral("New table in a null database"), KRVException::State);
    auto t = createTable(d);
    // Set on the schema after the table has been created in the database, so createTable itself
    // runs without knowing the kind.
    t->schema->kind = kind;
    return QVTTable(t);
}

void QVTTables::add(const QVTTable &table)
{
    if (!d || !table.data())
        throw KRVException(QStringLiteral("add of a null table"), KRVException::State);
    auto t = table.data();
    // Adding a table twice changes nothing, which keeps each table at most once in the list.
    if (std::find(d->tables.begin(), d->tables.end(), t) != d->tables.end())
        return;
    // A table is moved rather than shared: it leaves the old database's list first. The local t
    // keeps it alive meanwhile. The old database can be this one, as remove does not reset the
    // link, and then there is nothing to take out.
    if (auto old = t->db.lock())
        if (old != d)
            old->tables.erase(std::remove(old->tables.begin(), old->tables.end(), t), old->tables.end());
    t->db = d;
    d->tables.push_back(t);
    tablePlacesChanged();
}

void QVTTables::remove(const QVTTable &table)
{
    if (!d || !table.data())
        return;
    // Drops only the list's share of the table; handles still held elsewhere keep it alive.
    d->tables.erase(std::remove(d->tables.begin(), d->tables.end(), table.data()), d->tables.end());
    tablePlacesChanged();
}

void QVTTables::clear()
{
    if (d)
        d->tables.clear();
    tablePlacesChanged();
}

// ------------------------------------------------------------------- database

QString QVTDatabase::name() const { return d ? d->name : QString(); }
// On a null handle the setters here do nothing, where QVTTable::setName throws.
void QVTDatabase::setName(const QString &name) { if (d) d->name = name; }
QString QVTDatabase::secondName() const { return d ? d->secondName : QString(); }
void QVTDatabase::setSecondName(const QString &name) { if (d) d->secondName = name; }
QVTTable QVTDatabase::findTable(const QString &name) const { return d ? QVTTable(d->findTable(name)) : QVTTable(); }
QVTModel QVTDatabase::model() const { return d ? QVTModel(d->model.lock()) : QVTModel(); }
