// Packed copies of fields' cells, kept by their table (see QVTColumns.h).
#include "QVTColumns.h"
#include "QVTData_p.h"
#include "QVTRecord.h"
#include "QVTTable.h"

#include <QVarLengthArray>

#include <algorithm>
#include <new>

using namespace qvtd;

struct QVTColumnAccess {
    static std::vector<quint8> &nulls(QVTColumn &c) { return c.m_null; }
    static std::vector<quint64> &values(QVTColumn &c) { return c.m_values; }
    static void setHasValues(QVTColumn &c, bool on) { c.m_hasValues = on; }
};

namespace qvtd {

// The copies of one table, all of them as of one layout and schema.
struct ColumnCopies {
    struct Copy {
        const FieldSchemaData *field;
        int index; // of the field in the schema
        std::shared_ptr<QVTColumn> column;
    };
    quint64 stamp = 0;
    quint64 schemaVersion = 0;
    std::vector<Copy> copies;

    bool current(const TableData *t) const { return stamp == t->recs.stamp() && schemaVersion == t->schema->version; }
};

} // namespace qvtd

namespace {

bool calculated(const FieldSchemaData *f) { return f->kind == qfkCalculated && !f->defaultExpr.isEmpty(); }
bool keepsValues(const FieldSchemaData *f) { return qvt::isIntegerType(f->dataType) || f->dataType == qdtBoolean; }

// One cell as QVTRecordRef reads it: cells of the field's own integer form
// straight, any other through the typed read.
inline void readCell(const RecordData *r, const ColumnCopies::Copy &c, bool values, quint8 *null, quint64 *value)
{
    const CellStore &cells = r->values;
    const int slot = c.field->slot;
    const CellStore::Tag t = cells.tag(slot);
    *null = t == CellStore::Null;
    if (!values)
        return;
    const int dt = c.field->dataType;
    const bool own = dt == qdtUInt64 ? t == CellStore::UInt : dt == qdtBoolean ? t == CellStore::Bool : t == CellStore::Int;
    *value = t == CellStore::Null ? 0 : own ? quint64(cells.intAt(slot)) : QVTRecordRef(r).asUInt64(c.index);
}

// Cells of records [from, to) of the table at the end of each copy, in
// one walk over the records.
void fillCopies(const std::vector<std::shared_ptr<RecordData>> &recs, size_t from, size_t to, ColumnCopies::Copy *copies, size_t count)
{
    struct Out {
        quint8 *nulls;
        quint64 *values;
        bool keep;
    };
    QVarLengthArray<Out, 8> out;
    for (size_t k = 0; k < count; ++k) {
        QVTColumn &col = *copies[k].column;
        std::vector<quint8> &nulls = QVTColumnAccess::nulls(col);
        std::vector<quint64> &values = QVTColumnAccess::values(col);
        const size_t base = nulls.size();
        nulls.resize(base + (to - from));
        if (col.hasValues())
            values.resize(base + (to - from));
        out.append({nulls.data() + base, col.hasValues() ? values.data() + base : nullptr, col.hasValues()});
    }
    quint64 unused = 0;
    // The records some places ahead are asked for now: the record and its
    // cells, which follow it in the same block.
    constexpr size_t kAhead = 16;
    for (size_t i = from; i < to; ++i) {
        if (i + kAhead < to) {
            const char *next = reinterpret_cast<const char *>(recs[i + kAhead].get());
            for (int line = -1; line < 4; ++line)
                __builtin_prefetch(next + 64 * line);
        }
        const RecordData *r = recs[i].get();
        for (size_t k = 0; k < count; ++k) {
            const Out &o = out[int(k)];
            readCell(r, copies[k], o.keep, o.nulls + (i - from), o.keep ? o.values + (i - from) : &unused);
        }
    }
}

// The copy is about to change: one still handed out stays as it is.
QVTColumn &own(ColumnCopies::Copy &c)
{
    if (c.column.use_count() > 1)
        c.column = std::make_shared<QVTColumn>(*c.column);
    return *c.column;
}

void keepCopies(TableData *t, const RecordData *r, int slot);
void extendCopies(TableData *t, size_t at, size_t count);

} // namespace

namespace qvtd {

// The hooks run inside writes and appends: a copy that cannot follow (no
// memory for it) is dropped instead of failing the write.
void keepColumnCopies(TableData *t, const RecordData *r, int slot)
{
    try {
        keepCopies(t, r, slot);
    } catch (const std::bad_alloc &) {
        t->columns->copies.clear();
    }
}

void extendColumnCopies(TableData *t, size_t at, size_t count)
{
    try {
        extendCopies(t, at, count);
    } catch (const std::bad_alloc &) {
        t->columns->copies.clear();
    }
}

} // namespace qvtd

namespace {

void keepCopies(TableData *t, const RecordData *r, int slot)
{
    ColumnCopies &cc = *t->columns;
    if (!cc.current(t)) {
        cc.copies.clear();
        return;
    }
    for (size_t k = 0; k < cc.copies.size();) {
        ColumnCopies::Copy &c = cc.copies[k];
        if (c.field->slot != slot) {
            ++k;
            continue;
        }
        const size_t pos = size_t(r->pos);
        if (!r->inTable || r->pos < 0 || pos >= size_t(c.column->size()) || t->recs[pos].get() != r) {
            cc.copies.erase(cc.copies.begin() + long(k));
            continue;
        }
        QVTColumn &col = own(c);
        quint64 unused = 0;
        readCell(r, c, col.hasValues(), &QVTColumnAccess::nulls(col)[pos],
                 col.hasValues() ? &QVTColumnAccess::values(col)[pos] : &unused);
        ++k;
    }
}

void extendCopies(TableData *t, size_t at, size_t count)
{
    ColumnCopies &cc = *t->columns;
    // Only copies of the layout just before this append can follow it.
    bool follows = cc.schemaVersion == t->schema->version && cc.stamp + 1 == t->recs.stamp() && at + count == t->recs.size();
    for (const ColumnCopies::Copy &c : cc.copies)
        follows = follows && size_t(c.column->size()) == at;
    if (!follows) {
        cc.copies.clear();
        return;
    }
    for (ColumnCopies::Copy &c : cc.copies)
        own(c);
    fillCopies(t->recs, at, t->recs.size(), cc.copies.data(), cc.copies.size());
    cc.stamp = t->recs.stamp();
}

} // namespace

namespace qvt {

std::vector<std::shared_ptr<const QVTColumn>> readColumns(const QVTTable &table, const std::vector<int> &fields)
{
    std::vector<std::shared_ptr<const QVTColumn>> out(fields.size());
    TableData *t = table.data().get();
    if (!t)
        return out;
    if (!t->columns)
        t->columns = std::make_shared<ColumnCopies>();
    ColumnCopies &cc = *t->columns;
    if (!cc.current(t)) {
        cc.copies.clear();
        cc.stamp = t->recs.stamp();
        cc.schemaVersion = t->schema->version;
    }
    // The copies missing are made together, in one walk.
    const size_t kept = cc.copies.size();
    for (size_t k = 0; k < fields.size(); ++k) {
        const int field = fields[k];
        if (field < 0 || size_t(field) >= t->schema->fields.size())
            continue;
        const FieldSchemaData *f = t->schema->fields[size_t(field)].get();
        if (calculated(f))
            continue;
        const auto have = std::find_if(cc.copies.begin(), cc.copies.end(), [f](const ColumnCopies::Copy &c) { return c.field == f; });
        if (have != cc.copies.end()) {
            out[k] = have->column;
            continue;
        }
        ColumnCopies::Copy c{f, field, std::make_shared<QVTColumn>()};
        QVTColumnAccess::setHasValues(*c.column, keepsValues(f));
        QVTColumnAccess::nulls(*c.column).reserve(t->recs.size());
        if (c.column->hasValues())
            QVTColumnAccess::values(*c.column).reserve(t->recs.size());
        cc.copies.push_back(c);
        out[k] = c.column;
    }
    if (cc.copies.size() > kept) {
        try {
            fillCopies(t->recs, 0, t->recs.size(), cc.copies.data() + kept, cc.copies.size() - kept);
        } catch (...) {
            cc.copies.erase(cc.copies.begin() + long(kept), cc.copies.end()); // none half made stays
            throw;
        }
    }
    return out;
}

std::shared_ptr<const QVTColumn> readColumn(const QVTTable &table, int field)
{
    return readColumns(table, {field}).front();
}

} // namespace qvt
