// Records read and made many at a time: views of some cells of a run of
// records, and new records from cells of others, copied as they are kept,
// the Latin-1 texts placed in each new record's own block.
#include "KRVException.h"
#include "QVTCellView_p.h"
#include "QVTData_p.h"
#include "QVTTable.h"
#include "QVTTypes.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

using namespace qvtd;

namespace {

// A Latin-1 text long enough to need a block (shorter ones stay inline or,
// holding a NUL, are copied as they are).
bool packs(const CellStore &cells, int slot)
{
    const CellStore::Tag t = cells.tag(slot);
    return (t == CellStore::Latin1 || t == CellStore::Packed) && cells.latin1At(slot).size() > int(sizeof(quint64));
}

} // namespace

QVTRecordList QVTTable::newRecordsFrom(const QVTTable &source, const int *positions, int count, const CellCopy *copies,
                                       int copyCount) const
{
    if (!d || !source.d)
        throw KRVException(QStringLiteral("newRecordsFrom on a null table"), KRVException::State);
    const auto &from = source.d->schema->fields;
    const auto &to = d->schema->fields;
    // per copy: the two fields, and whether the cells go over as kept
    struct Plan {
        const FieldSchemaData *source;
        const FieldSchemaData *target;
        int sourceIndex, targetIndex;
        bool direct;
        bool numbers; // both plain numbers kept as doubles
        int form; // the stored form of both
    };
    std::vector<Plan> plan;
    plan.reserve(size_t(copyCount));
    for (int c = 0; c < copyCount; ++c) {
        const CellCopy &cc = copies[c];
        if (cc.source < 0 || size_t(cc.source) >= from.size() || cc.target < 0 || size_t(cc.target) >= to.size())
            continue;
        const FieldSchemaData *s = from[size_t(cc.source)].get();
        const FieldSchemaData *t = to[size_t(cc.target)].get();
        const bool calculated = s->kind == qfkCalculated && !s->defaultExpr.isEmpty();
        const auto plainNumber = [](int dt) { return dt == qdtFloat || dt == qdtDecimal; };
        plan.push_back({s, t, cc.source, cc.target, !calculated && s->dataType == t->dataType,
                        !calculated && plainNumber(s->dataType) && plainNumber(t->dataType), storageType(t->dataType)});
    }
    QVTRecordList out = QVTRecordList::create();
    const auto &recs = source.d->recs;
    constexpr int kAhead = 8;
    for (int k = 0; k < count; ++k) {
        if (k + kAhead < count && positions[k + kAhead] >= 0 && size_t(positions[k + kAhead]) < recs.size()) {
            const RecordData *next = recs[size_t(positions[k + kAhead])].get();
            __builtin_prefetch(next);
            __builtin_prefetch(next->values.cellData());
        }
        const int at = positions[k];
        if (at < 0 || size_t(at) >= recs.size())
            throw KRVException(QStringLiteral("newRecordsFrom: no record at %1").arg(at), KRVException::State);
        const RecordData *src = recs[size_t(at)].get();
        const CellStore &cells = src->values;
        size_t extra = 0;
        for (const Plan &p : plan)
            if (p.direct && packs(cells, p.source->slot))
                extra += CellStore::packedBytes(cells.latin1At(p.source->slot).size());
        char *room = nullptr;
        std::shared_ptr<RecordData> r = qvtd::newRecord(d, extra, &room);
        CellStore &values = r->values;
        for (const Plan &p : plan) {
            const int s = p.source->slot, t = p.target->slot;
            if (!p.direct && p.numbers && cells.tag(s) == CellStore::Double && std::isfinite(cells.doubleAt(s))) {
                // a finite double goes into either as it is
                values.setDouble(t, cells.doubleAt(s));
                continue;
            }
            if (!p.direct || !CellStore::hasForm(cells, s, p.form)) {
                // any other form, as the typed setters write it
                const QVTRecord theirs(std::const_pointer_cast<RecordData>(src->shared_from_this()));
                QVTRecord mine(r);
                if (theirs.dataIsNull(p.sourceIndex))
                    mine.setDataIsNull(p.targetIndex);
                else
                    mine.setAsVariant(p.targetIndex, theirs.asVariant(p.sourceIndex));
                continue;
            }
            if (packs(cells, s)) {
                const QLatin1String text = cells.latin1At(s);
                values.clear(t);
                values.packText(t, text.data(), text.size(), &room);
            } else {
                values.copyCell(t, cells, s);
            }
        }
        out.add(QVTRecord(std::move(r)));
    }
    return out;
}

int QVTTable::cellsOf(int first, int count, const int *fields, int fieldCount, QVTRecordRef::Cell *out) const
{
    if (!d || first < 0 || count <= 0)
        return 0;
    const auto &recs = d->recs;
    const int end = int(std::min(recs.size(), size_t(first) + size_t(count)));
    const auto &schema = d->schema->fields;
    // per field: the cell form of its own numbers, read here without the
    // general view
    struct Wanted {
        const FieldSchemaData *f;
        CellStore::Tag tag;
        QVTRecordRef::Cell::Kind kind;
    };
    QVarLengthArray<Wanted, 8> wanted;
    for (int i = 0; i < fieldCount; ++i) {
        Wanted w{nullptr, CellStore::Null, QVTRecordRef::Cell::Other};
        if (fields[i] >= 0 && size_t(fields[i]) < schema.size()) {
            w.f = schema[size_t(fields[i])].get();
            const int dt = w.f->dataType;
            const bool calculated = w.f->kind == qfkCalculated && !w.f->defaultExpr.isEmpty();
            if (calculated)
                w.kind = QVTRecordRef::Cell::Other;
            else if (dt == qdtUInt64)
                w = {w.f, CellStore::UInt, QVTRecordRef::Cell::Unsigned};
            else if (qvt::isFloatType(dt))
                w = {w.f, CellStore::Double, QVTRecordRef::Cell::Float};
            else if (qvt::isIntegerType(dt))
                w = {w.f, CellStore::Int, QVTRecordRef::Cell::Integer};
        }
        wanted.append(w);
    }
    // records some way ahead fetched from the shared count before them
    constexpr int kAhead = 16, kLines = 6;
    for (int at = first; at < end; ++at) {
        if (at + kAhead < int(recs.size())) {
            const char *next = reinterpret_cast<const char *>(recs[size_t(at + kAhead)].get());
            for (int line = -1; line < kLines - 1; ++line)
                __builtin_prefetch(next + 64 * line);
        }
        const CellStore &values = recs[size_t(at)]->values;
        for (int i = 0; i < fieldCount; ++i, ++out) {
            const Wanted &w = wanted[i];
            if (!w.f) {
                out->kind = QVTRecordRef::Cell::Other;
                continue;
            }
            const CellStore::Tag t = values.tag(w.f->slot);
            if (w.kind != QVTRecordRef::Cell::Other && t == w.tag) {
                out->kind = w.kind;
                if (t == CellStore::Double)
                    out->number = values.doubleAt(w.f->slot);
                else
                    out->integer = values.intAt(w.f->slot);
            } else {
                viewCell(w.f, values, *out);
            }
        }
    }
    return std::max(0, end - first);
}
