/*
 * Finds the bill rows that belong to an element by going from its bill_scope_edo rows to their
 * scopes, from there to the bill_scope_relate rows and on to the bill items. A lookup first asks
 * currentIndex(): during a run it reads hash groupings held in the shared openIndex, otherwise it
 * filters and links the tables, or returns false, 0 or an empty count where only a run can answer.
 * BillScopeRun's constructor fills openIndex, from the kept index if that still fits or by a new
 * build. The destructor of the run that filled it hands it back to the keeper, so later lookups
 * read the tables again.
 */
#include "BillScopeLookups.h"

#include "EngineProgress.h"
#include "FlatIdMap.h"
#include "QuantitySources.h"

#include <QVTFieldSchemas.h>
#include <QVTModel.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>

#include <QHash>

#include <memory>
#include <vector>

using namespace QuantitySources;

namespace {

// Row positions, column numbers and bill slots in here refer to the exact tables it was built
// from, so none of them may be used with another table or after rows were added or removed.
struct ScopeIndex
{
    QVTTable scopeEdo, relate, scopes;
    int scopeEdoRows = 0, relateRows = 0, scopeRows = 0;
    int scopeColumn = -1;
    int expressionColumn = -1; // of relate
    int quantityColumn = -1, priceColumn = -1; // of bills
    int barNumberColumn = -1, barQuantityColumn = -1; // of scopeEdo
    RowGroups rowsOfElement;   // counted bill_scope_edo rows by edo_id
    // the others (manual_flag 3) by edo_id, each with its scope id (0 when
    // the scope is gone); positions number them, not the table's rows
    RowGroups uncountedRowsOfElement;
    RowGroups relationsOfScope; // bill_scope_relate rows by bill_scope_id
    FlatIdMap existingScopes{0};
    // The relations of each counted row's scope (none when the scope is
    // gone), by the row's place in rowsOfElement: place k has
    // [relationStart[k], relationStart[k + 1]) of rowRelations, so an
    // element's relations lie together in row order. Not flat (empty) when
    // scopes shared by many rows would make them many times the tables.
    struct RowRelation
    {
        int position; // in relate
        // slot is the stored form, the bill item's slot + 1 with 0 for none, while
        // BillRelation::slot uses -1 for none.
        quint32 slot, expression; // as packed() holds them
        quint64 packed() const { return quint64(slot) << 32 | expression; }
    };
    bool flat = false;
    std::vector<int> relationStart;
    std::vector<RowRelation> rowRelations;
    quint64 stamp = 0; // a new one for every index built
    // g(position, packed) for the relations of the row at the place, in
    // table order.
    template <class G>
    void eachRelation(int place, G g) const
    {
        // With relationStart {0, 2, 2, 5}, place 0 has entries 0 and 1, place 1 has none and place
        // 2 has entries 2 to 4. Both branches give the same order, because the flat list was
        // filled from relationsOfScope.
        if (flat) {
            for (int e = relationStart[size_t(place)]; e < relationStart[size_t(place) + 1]; ++e)
                g(rowRelations[size_t(e)].position, rowRelations[size_t(e)].packed());
        } else if (const quint64 scopeId = rowsOfElement.valueAt(place)) { // the scope exists
            relationsOfScope.eachValue(scopeId, g);
        }
    }
    // f(place, position, packed) for the relations of the element's counted
    // rows, in row order.
    template <class F>
    void eachRowRelation(EDOID edoId, F f) const
    {
        // An element's counted rows occupy consecutive places, which is what lets one range cover
        // them; an element without such rows gives null and f is not called.
        if (const FlatIdMap::Range *run = rowsOfElement.places(edoId))
            for (int k = run->first; k < run->second; ++k)
                eachRelation(k, [&](int position, quint64 packed) { f(k, position, packed); });
    }

    // Still the tables it was built from, unchanged in size.
    bool current() const
    {
        // Comparing three counts is cheap enough to do in every lookup, but an edit that keeps the
        // row counts passes, so the tables must stay untouched during a run.
        return scopeEdo.recordCount() == scopeEdoRows && relate.recordCount() == relateRows
               && scopes.recordCount() == scopeRows;
    }
    bool scopeExists(quint64 id) const { return existingScopes.find(id) != nullptr; }

    // The bill item of each relation row by position, and the bill items by
    // slot (their id and record, null when the item is gone), each id looked
    // up once.
    std::vector<quint64> billIdAt;
    QVTTable bills;
    struct BillItem
    {
        quint64 id;
        QVTRecord record;
    };
    // It grows only while the index is built. Callers get pointers to these records, and a later
    // push_back could move them.
    std::vector<BillItem> billItems;
    FlatIdMap billSlots{0}; // id -> (slot + 1, 0)
    // Gives the id's slot, adding it on first sight. A new map entry has first 0, which is why
    // slots are stored plus one. An id whose bill item is gone still takes a slot, with a null
    // record, so it is not searched again.
    int billSlot(quint64 id)
    {
        FlatIdMap::Range *slot = billSlots.find(id, true);
        if (!slot)
            return -1;
        if (slot->first == 0) {
            billItems.push_back({id, bills.isNull() ? QVTRecord() : bills.findByID64(id)});
            // The size after the push is already the slot + 1: the first item stores 1 and the
            // function returns 0.
            slot->first = int(billItems.size());
        }
        return slot->first - 1;
    }
    QVTRecord billOf(int relationRow) const
    {
        const FlatIdMap::Range *slot = billSlots.find(billIdAt[size_t(relationRow)]);
        return slot ? billItems[size_t(slot->first - 1)].record : QVTRecord();
    }

    // Each relation keeps beside its position, in relationsOfScope, its bill
    // item's slot + 1 (0 without one) over its expression's number; equal
    // texts share one string.
    QVector<QString> expressionTexts;
    // Slot 2 with expression 5 becomes 3 in the upper 32 bits and 5 in the lower; slot -1 becomes
    // 0 in the upper half. The casts to quint32 keep a sign from spreading from one half into the
    // other.
    static quint64 packed(int slot, int expression) { return quint64(quint32(slot + 1)) << 32 | quint32(expression); }
    // Gives the linked id even when its bill item is gone, as reading the field directly does,
    // whereas relation() reports billId 0 in that case.
    quint64 billIdOf(quint64 packed) const
    {
        const quint32 slot = quint32(packed >> 32);
        return slot ? billItems[slot - 1].id : 0;
    }
    BillRelation relation(quint64 packed) const
    {
        // These stand in for a missing item or text, so the pointers in the result are never null.
        // The other pointers lead into this index and die with it.
        static const QVTRecord none;
        static const QString noText;
        BillRelation r;
        const quint32 slot = quint32(packed >> 32);
        const BillItem *item = slot ? &billItems[slot - 1] : nullptr;
        r.bill = item ? &item->record : &none;
        r.billId = item && !item->record.isNull() ? item->id : 0;
        // without the field every relation reads an empty text
        r.expression = expressionColumn >= 0 ? &expressionTexts[int(quint32(packed))] : &noText;
        r.expressionNumber = expressionColumn >= 0 ? int(quint32(packed)) : -1;
        r.quantityColumn = quantityColumn;
        r.priceColumn = priceColumn;
        r.slot = int(slot) - 1;
        return r;
    }
};

// Null outside an indexed run. The lookups reach it through currentIndex(), which also checks the
// row counts.
std::unique_ptr<ScopeIndex> openIndex;

int column(const QVTTable &t, const QString &name)
{
    return t.tableSchema().fieldSchemas().indexOf(name);
}

// The order of the passes matters: scope ids come first because the element rows are checked
// against them, and the flat list comes last because it joins both groupings. Null is returned
// when a needed table or column is missing, and the run then goes on without an index.
std::unique_ptr<ScopeIndex> buildIndex(EngineProgress *progress)
{
    auto x = std::make_unique<ScopeIndex>();
    x->scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
    x->relate = consultTable(QStringLiteral("bill_scope_relate"));
    if (x->scopeEdo.isNull() || x->relate.isNull())
        return nullptr;
    x->scopes = linkedTable(x->scopeEdo, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    const int edoColumn = column(x->scopeEdo, QStringLiteral("edo_id"));
    const int flagColumn = column(x->scopeEdo, QStringLiteral("manual_flag"));
    x->scopeColumn = column(x->scopeEdo, QStringLiteral("bill_scope_id"));
    if (x->scopes.isNull() || edoColumn < 0 || x->scopeColumn < 0)
        return nullptr;
    x->scopeEdoRows = x->scopeEdo.recordCount();
    x->relateRows = x->relate.recordCount();
    x->scopeRows = x->scopes.recordCount();

    x->barNumberColumn = column(x->scopeEdo, QStringLiteral("bar_number"));
    x->barQuantityColumn = column(x->scopeEdo, QStringLiteral("bar_quantity"));
    const QVTTable scopeEdo = x->scopeEdo, relate = x->relate, scopes = x->scopes;
    x->existingScopes = FlatIdMap(size_t(x->scopeRows));
    for (int i = 0; i < x->scopeRows; ++i) {
        // The mask lets a pulse through at rows 0, 4096, 8192 and so on, so the progress call does
        // not weigh on the pass.
        if (progress && (i & 4095) == 0)
            progress->pulse();
        // The map serves as a set here: the find inserts the id, and scopeExists() later asks just
        // whether an entry is there.
        x->existingScopes.find(scopes.recordRef(i).id64(), true);
    }
    // A missing flag reads as 0, as the filter "manual_flag<>3" takes it.
    // Each counted row keeps its scope id (0 when the scope is gone), each
    // relation its bill item id.
    std::vector<std::pair<quint64, quint64>> uncounted; // edo_id, scope id
    // The callback returns the key to group by and writes the value kept with the row. It also
    // appends to uncounted, so it has to run once per row, or those rows would be listed twice.
    x->rowsOfElement.build(
        x->scopeEdoRows,
        [&](int i, quint64 *scope) {
            const QVTRecordRef row = scopeEdo.recordRef(i);
            const quint64 id = row.asUInt64(x->scopeColumn);
            const quint64 existing = x->scopeExists(id) ? id : 0;
            if (flagColumn >= 0 && row.asInteger(flagColumn) == 3) {
                // These rows are set aside for reachedBillItemsOfRun, which counts them in. The
                // key 0 returned here keeps the row from being found under its element.
                uncounted.push_back({row.asUInt64(edoColumn), existing});
                return quint64(0);
            }
            *scope = existing;
            return row.asUInt64(edoColumn);
        },
        progress);
    x->uncountedRowsOfElement.build(
        int(uncounted.size()),
        [&](int i, quint64 *scope) {
            *scope = uncounted[size_t(i)].second;
            return uncounted[size_t(i)].first;
        },
        progress);
    // Swapping with an empty vector gives the memory back before the relation pass, which clear()
    // would not promise.
    std::vector<std::pair<quint64, quint64>>().swap(uncounted);
    const int relateScopeColumn = column(relate, QStringLiteral("bill_scope_id"));
    const int billColumn = column(relate, billItemKeyFieldName());
    if (relateScopeColumn < 0 || billColumn < 0)
        return nullptr;
    x->billIdAt.assign(size_t(x->relateRows), 0);
    // This table may be null without failing the build: the slots then carry null records, and the
    // ids are still listed.
    x->bills = linkedTable(relate, billItemKeyFieldName(), QStringLiteral("bqitem"));
    x->expressionColumn = column(relate, QStringLiteral("quantity_expr"));
    QHash<QString, int> expressionIds;
    x->relationsOfScope.build(
        x->relateRows,
        [&](int i, quint64 *value) {
            const QVTRecordRef r = relate.recordRef(i);
            int slot = -1, expression = 0;
            // A null link leaves slot at -1 and billIdAt at 0, so the relation is still listed but
            // has no bill item.
            if (!r.dataIsNull(billColumn)) {
                x->billIdAt[size_t(i)] = r.asUInt64(billColumn);
                slot = x->billSlot(x->billIdAt[size_t(i)]);
            }
            if (x->expressionColumn >= 0) {
                const QString text = r.asString(x->expressionColumn);
                auto known = expressionIds.constFind(text);
                if (known == expressionIds.constEnd()) {
                    // The number is the text's index in expressionTexts, so it must be taken
                    // before the append. The texts A, B, A get 0, 1, 0 and two strings are stored.
                    known = expressionIds.insert(text, x->expressionTexts.size());
                    x->expressionTexts.append(text);
                }
                expression = known.value();
            }
            *value = ScopeIndex::packed(slot, expression);
            return r.asUInt64(relateScopeColumn);
        },
        progress);
    if (!x->bills.isNull()) {
        x->quantityColumn = column(x->bills, QStringLiteral("quantity"));
        x->priceColumn = column(x->bills, QStringLiteral("price"));
    }
    const int places = x->rowsOfElement.placeCount();
    // Caps the flat list in proportion to the tables. With 1000 relations and 500 element rows the
    // cap is 4 * 1500 + 1024 = 7024; if those rows all share one scope holding the 1000 relations,
    // the eighth row brings the list to 8000 and flattening stops.
    const size_t most = 4 * (size_t(x->relateRows) + size_t(x->scopeEdoRows)) + 1024;
    x->relationStart.assign(size_t(places) + 1, 0);
    x->rowRelations.reserve(size_t(x->relateRows));
    x->flat = true;
    for (int k = 0; k < places && x->flat; ++k) {
        if (progress && (k & 4095) == 0)
            progress->pulse();
        const quint64 scopeId = x->rowsOfElement.valueAt(k);
        if (scopeId != 0) // the scope exists
            x->relationsOfScope.eachValue(scopeId, [&](int i, quint64 packed) {
                x->rowRelations.push_back({i, quint32(packed >> 32), quint32(packed)});
            });
        // Written for rows without relations too, so that their range is empty and the next one
        // starts at the right entry.
        x->relationStart[size_t(k) + 1] = int(x->rowRelations.size());
        x->flat = x->rowRelations.size() <= most;
    }
    // A list broken off halfway is of no use, so both vectors are freed and eachRelation goes
    // through relationsOfScope instead.
    if (!x->flat) {
        std::vector<int>().swap(x->relationStart);
        std::vector<ScopeIndex::RowRelation>().swap(x->rowRelations);
    }
    // Counting starts at 1, which leaves 0 to mean no run in billSlotStamp(). An index taken back
    // from the keeper retains its stamp, so data cached by slot stays valid across runs.
    static quint64 stamps = 0;
    x->stamp = ++stamps;
    return x;
}

const ScopeIndex *currentIndex()
{
    return openIndex && openIndex->current() ? openIndex.get() : nullptr;
}

// The index of the last run, kept for the next one while its four tables
// stay unchanged: their observers mark it stale. While kept it holds the
// tables only weakly, and no lookup answers from it.
class KeptIndex
{
public:
    ~KeptIndex() { drop(); }

    // The index must not be null. Earlier observers are dropped first, then the new index's tables
    // are swapped for weak handles with an observer on each table that is present.
    void keep(std::unique_ptr<ScopeIndex> index)
    {
        drop();
        m_fresh = std::make_shared<bool>(true);
        // The observers hold the flag weakly and each kept index gets a flag of its own, so a
        // notice meant for an earlier index finds nothing to change.
        const std::weak_ptr<bool> fresh = m_fresh;
        // restore() relies on this same order: scopeEdo, relate, scopes, bills.
        QVTTable *tables[kTables] = {&index->scopeEdo, &index->relate, &index->scopes, &index->bills};
        for (int i = 0; i < kTables; ++i) {
            m_null[i] = tables[i]->isNull();
            if (m_null[i])
                continue;
            m_tables[i] = *tables[i];
            m_observers[i] = tables[i]->addObserver([fresh] {
                if (const auto f = fresh.lock())
                    *f = false;
            });
            *tables[i] = QVTTable();
        }
        m_index = std::move(index);
    }

    // The kept index when it still answers for the current tables; it is
    // let go of either way.
    std::unique_ptr<ScopeIndex> take()
    {
        std::unique_ptr<ScopeIndex> index;
        // restore() has to succeed before the index moves out, since the kept index has no tables
        // of its own and current() below needs them.
        if (m_index && *m_fresh && restore())
            index = std::move(m_index);
        // After a successful move this just removes the observers and weak handles; otherwise it
        // also destroys the stale index.
        drop();
        if (index && index->current())
            return index;
        return nullptr;
    }

private:
    static constexpr int kTables = 4;

    // The tables back in the index; false when one is gone, busy (a change
    // may not have been told yet) or no longer the one the lookups use.
    bool restore()
    {
        // Collected locally first, so the index gets its tables back only when all the checks have
        // passed.
        QVTTable tables[kTables];
        for (int i = 0; i < kTables; ++i) {
            if (m_null[i])
                continue;
            tables[i] = m_tables[i].table();
            if (tables[i].isNull())
                return false;
            if (tables[i].model().isUpdating() || tables[i].model().observersLocked())
                return false;
        }
        const QVTTable scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
        const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
        // The tables are looked up afresh and compared, since the kept ones may be alive and
        // unchanged yet belong to a model no longer in use. A table that was null when kept must
        // be null again.
        if (scopeEdo.isNull() || relate.isNull() || scopeEdo != tables[0] || relate != tables[1]
            || linkedTable(scopeEdo, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope")) != tables[2]
            || linkedTable(relate, billItemKeyFieldName(), QStringLiteral("bqitem")) != tables[3])
            return false;
        m_index->scopeEdo = tables[0];
        m_index->relate = tables[1];
        m_index->scopes = tables[2];
        m_index->bills = tables[3];
        return true;
    }

    // An observer is removed through its table, so that comes before the handle is reset. m_fresh
    // may stay true afterwards, which is why take() tests m_index first.
    void drop()
    {
        for (int i = 0; i < kTables; ++i) {
            if (QVTTable t = m_tables[i].table())
                t.removeObserver(m_observers[i]);
            m_tables[i].reset();
            m_observers[i] = -1;
        }
        m_index.reset();
    }

    std::unique_ptr<ScopeIndex> m_index;
    QVTWeakTable m_tables[kTables];
    bool m_null[kTables] = {true, true, true, true};
    int m_observers[kTables] = {-1, -1, -1, -1};
    std::shared_ptr<bool> m_fresh = std::make_shared<bool>(false);
};

KeptIndex &keptIndex()
{
    static KeptIndex kept;
    return kept;
}

} // namespace

BillScopeRun::BillScopeRun(int expectedLookups, EngineProgress *progress)
{
    // An inner run leaves m_owner false, so its destructor does not take the index away from the
    // outer run.
    if (openIndex)
        return;
    // With 1600 rows, 100 expected lookups are enough for an index (100 * 16 = 1600) and 99 are
    // not (1584). The product is formed in 64 bits so that a large count cannot overflow.
    const QVTTable scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
    // a lookup per element costs about what a sixteenth of a pass does
    if (scopeEdo.isNull() || qint64(expectedLookups) * 16 < scopeEdo.recordCount())
        return;
    openIndex = keptIndex().take();
    if (!openIndex)
        openIndex = buildIndex(progress);
    m_owner = openIndex != nullptr;
}

BillScopeRun::~BillScopeRun()
{
    // The move leaves openIndex null, which ends the indexed lookups and lets the next run start
    // afresh.
    if (m_owner)
        keptIndex().keep(std::move(openIndex));
}

QString billItemKeyFieldName()
{
    return QStringLiteral("ht_bqitem_id");
}

QVTRecordList elementBillScopeRows(EDOID edoId)
{
    if (const ScopeIndex *x = currentIndex()) {
        QVTRecordList out = QVTRecordList::create();
        x->rowsOfElement.each(edoId, [&](int i) { out.add(x->scopeEdo.records(i)); });
        return out;
    }
    const QVTTable table = consultTable(QStringLiteral("bill_scope_edo"));
    if (table.isNull())
        return QVTRecordList::create();
    return table.createRecordList(
        QStringLiteral("(%1 = %2)and(manual_flag<>3)").arg(QStringLiteral("edo_id"), QString::number(edoId)),
        QVTFilterRecordEvent());
}

QVTRecordList scopeRowRelations(const QVTRecord &scopeRow)
{
    if (const ScopeIndex *x = currentIndex()) {
        QVTRecordList out = QVTRecordList::create();
        // The column number is applied without checking the table, so scopeRow has to be a
        // bill_scope_edo row.
        const quint64 scopeId = scopeRow.asUInt64(x->scopeColumn);
        // Relations may still name a scope that is gone; they are left out here, as the linked
        // lookup below does with its null scope.
        if (x->scopeExists(scopeId))
            x->relationsOfScope.each(scopeId, [&](int i) { out.add(x->relate.records(i)); });
        return out;
    }
    const QVTRecord scope = linkedRecord(scopeRow, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    if (scope.isNull())
        return QVTRecordList::create();
    return scope.detailRecords(QStringLiteral("bill_scope_relate"), QStringLiteral("~bill_scope_id"));
}

QVTRecordList elementBillRelations(EDOID edoId)
{
    QVTRecordList out = QVTRecordList::create();
    if (const ScopeIndex *x = currentIndex()) {
        x->eachRowRelation(edoId, [&](int, int position, quint64) { out.add(x->relate.records(position)); });
        return out;
    }
    if (consultTable(QStringLiteral("bill_scope_relate")).isNull())
        return out;
    for (const QVTRecord &row : elementBillScopeRows(edoId))
        for (const QVTRecord &r : scopeRowRelations(row))
            out.add(r);
    return out;
}

// An element without relations gives true and an empty list; false means that the caller must use
// the table lookups instead.
bool elementBillRelationsOfRun(EDOID edoId, std::vector<BillRelation> &out)
{
    out.clear();
    const ScopeIndex *x = currentIndex();
    if (!x)
        return false;
    x->eachRowRelation(edoId, [&](int, int, quint64 packed) { out.push_back(x->relation(packed)); });
    return true;
}

bool elementScopeRowRelationsOfRun(EDOID edoId, std::vector<ScopeRowRelation> &out)
{
    out.clear();
    const ScopeIndex *x = currentIndex();
    if (!x)
        return false;
    // Relations of one row arrive one after another, so its bars are read when the place changes
    // and reused for the rest: a row with three relations is read once. -1 matches no place.
    int barsOf = -1; // the place whose bars are read
    ScopeRowRelation each;
    x->eachRowRelation(edoId, [&](int place, int, quint64 packed) {
        if (barsOf != place) {
            barsOf = place;
            const QVTRecordRef r = x->scopeEdo.recordRef(x->rowsOfElement.positionAt(place));
            each.barNumber = x->barNumberColumn >= 0 ? r.asFloat(x->barNumberColumn) : 0.0;
            each.barQuantity = x->barQuantityColumn >= 0 ? r.asFloat(x->barQuantityColumn) : 0.0;
        }
        each.relation = x->relation(packed);
        out.push_back(each);
    });
    return true;
}

bool reachedBillItemsOfRun(const QHash<EDOID, Edo *> &elements, std::vector<const QVTRecord *> &out,
                           EngineProgress *progress)
{
    out.clear();
    const ScopeIndex *x = currentIndex();
    if (!x)
        return false;
    // Slots are marked first and listed afterwards, which gives each item once and in slot order
    // however many scopes lead to it.
    std::vector<char> reached(x->billItems.size(), 0);
    const auto reach = [&](quint32 slot) {
        if (slot != 0)
            reached[slot - 1] = 1;
    };
    int done = 0;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        if (progress && (++done & 1023) == 0)
            progress->pulse();
        if (!it.value())
            continue;
        x->eachRowRelation(it.key(), [&](int, int, quint64 packed) { reach(quint32(packed >> 32)); });
        // For these rows the stored value is the scope id itself, so the relations are fetched by
        // scope; the flat list covers counted rows only.
        x->uncountedRowsOfElement.eachValue(it.key(), [&](int, quint64 scopeId) {
            if (scopeId != 0) // the scope exists
                x->relationsOfScope.eachValue(scopeId, [&](int, quint64 packed) { reach(quint32(packed >> 32)); });
        });
    }
    for (size_t slot = 0; slot < reached.size(); ++slot)
        if (reached[slot] && !x->billItems[slot].record.isNull())
            out.push_back(&x->billItems[slot].record);
    return true;
}

int billSlotCount()
{
    const ScopeIndex *x = currentIndex();
    return x ? int(x->billItems.size()) : 0;
}

quint64 billSlotStamp()
{
    const ScopeIndex *x = currentIndex();
    return x ? x->stamp : 0;
}

// The column number is faster than a search by name, which remains the way when the column is
// unknown. bill must be set, as ScopeIndex::relation() does.
double BillRelation::billQuantity() const
{
    return quantityColumn >= 0 ? bill->asFloat(quantityColumn) : billItemQuantity(*bill);
}

double BillRelation::billPrice() const
{
    return priceColumn >= 0 ? bill->asFloat(priceColumn) : billItemPrice(*bill);
}

QVTRecordList billRelationsOfElement(EDOID edoId)
{
    return elementBillRelations(edoId);
}

// One entry is kept per relation, zeros included, so the ids line up with the rows of
// elementBillRelations.
QVector<quint64> elementBillIds(EDOID edoId)
{
    QVector<quint64> out;
    if (const ScopeIndex *x = currentIndex()) {
        x->eachRowRelation(edoId, [&](int, int, quint64 packed) { out.append(x->billIdOf(packed)); });
        return out;
    }
    const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
    const int billColumn = relate.isNull() ? -1 : column(relate, billItemKeyFieldName());
    for (const QVTRecord &r : elementBillRelations(edoId))
        out.append(billColumn < 0 || r.dataIsNull(billColumn) ? 0 : r.asUInt64(billColumn));
    return out;
}

QVTRecord relationBillItem(const QVTRecord &relation, const QString &keyField)
{
    if (keyField == billItemKeyFieldName()) {
        if (const ScopeIndex *x = currentIndex()) {
            const int at = relation.recNo();
            // The range check guards the access to billIdAt, and the table check keeps a row
            // number of some other table from picking a wrong bill item.
            if (at >= 0 && at < x->relateRows && relation.table() == x->relate)
                return x->billOf(at);
        }
    }
    return linkedRecord(relation, keyField, QStringLiteral("bqitem"));
}

QString relationExpression(const QVTRecord &relation)
{
    // The stored column number fits this one table; a relation from elsewhere is read by field
    // name.
    if (const ScopeIndex *x = currentIndex())
        if (x->expressionColumn >= 0 && relation.table() == x->relate)
            return relation.asString(x->expressionColumn);
    return relation.asString(QStringLiteral("quantity_expr"));
}

double billItemQuantity(const QVTRecord &bill)
{
    // Bill items of another table, or calls outside a run, are read by name, because the field may
    // sit at a different position there.
    if (const ScopeIndex *x = currentIndex())
        if (x->quantityColumn >= 0 && bill.table() == x->bills)
            return bill.asFloat(x->quantityColumn);
    return bill.asFloat(QStringLiteral("quantity"));
}

double billItemPrice(const QVTRecord &bill)
{
    // priceColumn stays -1 when the index has no bill table or the field is absent, and the name
    // is used then.
    if (const ScopeIndex *x = currentIndex())
        if (x->priceColumn >= 0 && bill.table() == x->bills)
            return bill.asFloat(x->priceColumn);
    return bill.asFloat(QStringLiteral("price"));
}
