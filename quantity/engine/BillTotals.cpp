#include "BillTotals.h"

#include "BillScopeLookups.h"
#include "EdoIndex.h"
#include "EngineProgress.h"
#include "FlatIdMap.h"
#include "QuantitySources.h"

#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <ElementQtyCalculators.h>
#include <QMap>
#include <QSet>
#include <QVTFieldSchemas.h>
#include <QVTModel.h>
#include <QVTTableSchema.h>

#include <memory>
#include <vector>

using namespace QuantitySources;

namespace {
const QString kPreparing = QStringLiteral("正在准备数据...");

// What one element gives the formulas of the totals, worked out once per run.
struct ElementValues
{
    ElementQtyCalculator *calculator = nullptr;
    bool rebar = false;
    // the run [first, first + count) of its values in the evaluator's slots,
    // which point at the calculator's stored values (in place for the run)
    int first = 0;
    int count = 0;
    double *djslSlot = nullptr;
    double *zlSlot = nullptr;
    int djsl = 0;
    double zl = 0;
    bool indexed = true; // the index's own element of the id
};

// Quantity values go into slots, one array for every element of a run.
ElementValues elementValues(const Edo &edo, std::vector<std::pair<double *, double>> &valueSlots)
{
    ElementValues v;
    v.first = int(valueSlots.size());
    v.calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    v.rebar = edo.specialtyID() == 2;
    v.djslSlot = v.calculator->variableSlot(QStringLiteral("DJSL"));
    v.zlSlot = v.calculator->variableSlot(QStringLiteral("ZL"));
    if (v.rebar)
        return v;
    const bool slice = edo.isSlice() && edo.getParent();
    const Edo &base = slice ? *edo.getParent() : edo;
    const double scale = slice ? double(edo.getPercent()) : 1.0;
    if (edo.hasBar())
        barSums(edo.getBarQuantity(), &v.djsl, &v.zl);
    const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        if (!it->enabled)
            continue;
        if (it->code == QLatin1String("ZL"))
            v.zl += it->value * scale;
        else {
            valueSlots.push_back({v.calculator->variableSlot(it->code), it->value * scale});
            ++v.count;
        }
    }
    return v;
}

// One element row of a scope that counts (manual_flag below 3).
struct ScopeRow
{
    EDOID edoId;
    double barNumber;
    double barQuantity;
};

// Only contract-budget bill items that take a share are computed.
bool takesPart(const QVTRecord &bill)
{
    const QVTRecord file = linkedRecord(bill, QStringLiteral("budget_file_id"), QStringLiteral("budget_file"));
    return file.asInteger(QStringLiteral("budget_type")) == 1 && bill.asInteger(QStringLiteral("bq_type")) != 3;
}

// The counted rows of the scope, in table order: the scope's detail rows
// when the scope exists, else those the filter finds.
QVector<ScopeRow> countedScopeRows(const QVTTable &scopeEdo, const QVTRecord &relation, quint64 scopeId)
{
    const QVTRecord scope = linkedRecord(relation, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    QVector<ScopeRow> out;
    if (scope.isNull()) {
        const QVTRecordList rows = scopeEdo.createRecordList(
            QStringLiteral("(%1=%2)and(manual_flag < 3)").arg(QStringLiteral("bill_scope_id"), QString::number(scopeId)));
        for (const QVTRecord &row : rows)
            out.append({row.asUInt64(QStringLiteral("edo_id")), row.asFloat(QStringLiteral("bar_number")),
                        row.asFloat(QStringLiteral("bar_quantity"))});
        return out;
    }
    for (const QVTRecord &row : scope.detailRecords(scopeEdo.name(), QStringLiteral("~bill_scope_id")))
        if (row.asInteger(QStringLiteral("manual_flag")) < 3)
            out.append({row.asUInt64(QStringLiteral("edo_id")), row.asFloat(QStringLiteral("bar_number")),
                        row.asFloat(QStringLiteral("bar_quantity"))});
    return out;
}

// The scopes of the set's elements by id: through the "edo_id = N" filter
// of each element, or, for a set that is large beside the table, through
// one pass over the table, which finds the same scopes.
QMap<quint64, QVTRecord> scopesOfElements(const ElementSet &elements, const QVTTable &scopeEdo, EngineProgress &progress)
{
    QMap<quint64, QVTRecord> scopes;
    const QVTTable scopeTable = linkedTable(scopeEdo, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    const int scopeColumn = scopeEdo.tableSchema().fieldSchemas().indexOf(QStringLiteral("bill_scope_id"));
    if (scopeTable.isNull() || scopeColumn < 0)
        return scopes;
    QSet<quint64> seen;
    auto take = [&](const QVTRecord &row) {
        const quint64 id = row.asUInt64(scopeColumn);
        if (id == 0 || seen.contains(id))
            return;
        seen.insert(id);
        const QVTRecord scope = scopeTable.findByID64(id);
        if (!scope.isNull())
            scopes.insert(id, scope);
    };
    progress.start(kPreparing, elements.size() + 1);
    for (Edo *edo : elements) {
        progress.step();
        if (!edo)
            continue;
        for (const QVTRecord &row : scopeEdo.createRecordList(idFilter(QStringLiteral("edo_id"), edo->edoID())))
            take(row);
    }
    return scopes;
}

// Evaluates the expression for one counted row of a scope; false when the
// row's element is neither in the set nor in the index.
class PairEvaluator
{
public:
    PairEvaluator(const ElementSet &elements, EdoIndex &index)
        : m_elements(elements), m_index(index), m_positions(size_t(elements.size()))
    {
    }

    bool add(const ScopeRow &row, const QString &expression, double *total)
    {
        const ElementValues *v = valuesOf(row.edoId);
        if (!v)
            return false;
        m_outside = m_outside || !v->indexed;
        *total += evaluate(*v, row, expression);
        return true;
    }

    // The element's values, worked out on its first call; null when the
    // element is neither in the set nor in the index.
    const ElementValues *valuesOf(EDOID id)
    {
        FlatIdMap::Range *position = m_positions.find(id, true);
        int &at = position ? position->first : m_zeroAt;
        if (at == 0) {
            Edo *const indexed = m_index.findEdoById(id);
            Edo *edo = m_elements.value(id, nullptr);
            if (!edo)
                edo = indexed;
            if (!edo)
                return nullptr;
            m_values.push_back(elementValues(*edo, m_slots));
            m_values.back().indexed = edo == indexed;
            at = int(m_values.size());
        }
        return &m_values[size_t(at - 1)];
    }

    // The expression over the element's values and the row's bars.
    double evaluate(const ElementValues &v, const ScopeRow &row, const QString &expression)
    {
        ElementQtyCalculator &calculator = *v.calculator;
        calculator.resetVariables();
        if (v.rebar) {
            *v.djslSlot = row.barNumber;
            *v.zlSlot = row.barQuantity;
        } else {
            for (int i = v.first; i < v.first + v.count; ++i)
                if (double *slot = m_slots[size_t(i)].first)
                    *slot = m_slots[size_t(i)].second;
            *v.djslSlot = v.djsl;
            *v.zlSlot = v.zl;
        }
        calculator.setExpression(expression);
        return calculator.evaluate();
    }

    // Whether an element of the set that the index does not hold was
    // evaluated since the last call: such a total is the set's own.
    bool tookOutsideIndex()
    {
        const bool outside = m_outside;
        m_outside = false;
        return outside;
    }

    void clear()
    {
        std::vector<ElementValues>().swap(m_values);
        m_positions = FlatIdMap(0);
        m_zeroAt = 0;
        std::vector<std::pair<double *, double>>().swap(m_slots);
    }

private:
    const ElementSet &m_elements;
    EdoIndex &m_index;
    FlatIdMap m_positions; // element id -> (place in m_values + 1, 0)
    int m_zeroAt = 0;      // the same for id 0
    std::vector<ElementValues> m_values;
    std::vector<std::pair<double *, double>> m_slots;
    bool m_outside = false;
};

// The totals of earlier runs. A bill's total sums every counted row of
// its relations' scopes, whichever set reached it, so it holds until
// bill_scope_relate or bill_scope_edo changes (their observers drop it) or
// the elements are unloaded. It is read only outside update brackets and
// observer locks, where a change may not have been told yet.
class TotalsMemo
{
public:
    // The memo of these tables, emptied when anything under it changed.
    static TotalsMemo &of(const QVTTable &relate, const QVTTable &scopeEdo)
    {
        TotalsMemo &memo = instance();
        if (!memo.holds(relate, scopeEdo))
            memo.reset(relate, scopeEdo);
        return memo;
    }
    static void forget() { *instance().m_fresh = false; }

    // The stored total of the bill; false when none may be used.
    bool find(quint64 billId, double *total) const
    {
        if (!m_readable)
            return false;
        const auto it = m_totals.constFind(billId);
        if (it == m_totals.constEnd())
            return false;
        *total = it.value();
        return true;
    }
    void store(quint64 billId, double total) { m_totals.insert(billId, total); }

private:
    static TotalsMemo &instance()
    {
        static TotalsMemo memo;
        return memo;
    }
    TotalsMemo() = default;
    ~TotalsMemo() { detach(); }

    static bool quiet(const QVTTable &t) { return !t.model().isUpdating() && !t.model().observersLocked(); }

    bool holds(const QVTTable &relate, const QVTTable &scopeEdo)
    {
        m_readable = quiet(relate) && quiet(scopeEdo);
        return *m_fresh && m_relate.table() == relate && m_scopeEdo.table() == scopeEdo
               && m_manager == EdoManager::instance() && m_generation == EdoManager::unloadGeneration()
               && m_relateRows == relate.recordCount()
               && m_scopeEdoRows == scopeEdo.recordCount();
    }

    void detach()
    {
        if (QVTTable t = m_relate.table())
            t.removeObserver(m_relateObserver);
        if (QVTTable t = m_scopeEdo.table())
            t.removeObserver(m_scopeEdoObserver);
        m_relate.reset();
        m_scopeEdo.reset();
    }

    void reset(const QVTTable &relate, const QVTTable &scopeEdo)
    {
        detach();
        m_totals.clear();
        m_fresh = std::make_shared<bool>(true);
        const std::weak_ptr<bool> fresh = m_fresh;
        const auto drop = [fresh] {
            if (const auto f = fresh.lock())
                *f = false;
        };
        m_relate = relate;
        m_scopeEdo = scopeEdo;
        m_relateObserver = QVTTable(relate).addObserver(drop);
        m_scopeEdoObserver = QVTTable(scopeEdo).addObserver(drop);
        m_manager = EdoManager::instance();
        m_generation = EdoManager::unloadGeneration();
        m_relateRows = relate.recordCount();
        m_scopeEdoRows = scopeEdo.recordCount();
    }

    QVTWeakTable m_relate, m_scopeEdo;
    int m_relateObserver = -1, m_scopeEdoObserver = -1;
    std::shared_ptr<bool> m_fresh = std::make_shared<bool>(false);
    const EdoManager *m_manager = nullptr;
    quint64 m_generation = 0;
    int m_relateRows = -1, m_scopeEdoRows = -1;
    bool m_readable = false;
    QHash<quint64, double> m_totals;
};

// Whether a set is large beside the scope table: then one pass over each
// table costs less than a lookup per element.
bool largeSet(const ElementSet &elements, const QVTTable &scopeEdo)
{
    return qint64(elements.size()) * 16 >= scopeEdo.recordCount();
}

// The totals of a large set when the open run's index finds the bill items
// it reaches and the memo holds each that takes part; false, adding
// nothing, otherwise. The passes of bulkBillTotals find the same items.
bool memoTotalsOfRun(const ElementSet &elements, BillModelTotals &totals, const TotalsMemo &memo,
                     EngineProgress &progress)
{
    progress.start(kPreparing, 1);
    std::vector<const QVTRecord *> bills;
    if (!reachedBillItemsOfRun(elements, bills, &progress))
        return false;
    std::vector<std::pair<quint64, double>> found;
    found.reserve(bills.size());
    for (const QVTRecord *bill : bills) {
        if (!takesPart(*bill))
            continue;
        double total = 0.0;
        if (!memo.find(bill->id64(), &total))
            return false;
        found.push_back({bill->id64(), total});
    }
    for (const auto &f : found)
        totals.insert(f.first, f.second);
    return true;
}

// The totals of a large set from one pass over bill_scope_edo and one over
// bill_scope_relate; the same scopes, bill items, relations and rows, in the
// same order, as the lookups per element and per bill item find. Bills the
// memo holds are not summed again.
void bulkBillTotals(const ElementSet &elements, const QVTTable &relate, const QVTTable &scopeEdo, const QString &key,
                    BillModelTotals &totals, TotalsMemo &memo, EngineProgress &progress)
{
    const QVTFieldSchemas edoFields = scopeEdo.tableSchema().fieldSchemas();
    const int edoColumn = edoFields.indexOf(QStringLiteral("edo_id"));
    const int scopeColumn = edoFields.indexOf(QStringLiteral("bill_scope_id"));
    const int flagColumn = edoFields.indexOf(QStringLiteral("manual_flag"));
    const int numberColumn = edoFields.indexOf(QStringLiteral("bar_number"));
    const int weightColumn = edoFields.indexOf(QStringLiteral("bar_quantity"));
    const QVTFieldSchemas relateFields = relate.tableSchema().fieldSchemas();
    const int relateScopeColumn = relateFields.indexOf(QStringLiteral("bill_scope_id"));
    const int billColumn = relateFields.indexOf(key);
    const int expressionColumn = relateFields.indexOf(QStringLiteral("quantity_expr"));
    if (edoColumn < 0 || scopeColumn < 0 || relateScopeColumn < 0 || billColumn < 0)
        return;
    const QVTTable scopeTable = linkedTable(scopeEdo, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    const QVTTable billTable = linkedTable(relate, key, QStringLiteral("bqitem"));

    // Scope ids are numbered once (scopes of the table first, then those
    // only element rows name), and everything after works on those numbers.
    const int edoRows = scopeEdo.recordCount();
    const int relateRows = relate.recordCount();
    const int scopeCount = scopeTable.isNull() ? 0 : scopeTable.recordCount();
    progress.start(kPreparing, scopeCount + edoRows + 2 * relateRows + 1);
    // the passes' rows counted in one range, shown every 1024 rows
    const auto step = [&](int done) {
        if ((done & 1023) == 0)
            progress.setValue(done);
    };
    FlatIdMap scopeNumbers{size_t(scopeCount)}; // id -> (number + 1, 0)
    scopeNumbers.reserve(size_t(scopeCount));
    progress.pulse();
    std::vector<char> exists, reached;
    const auto numberOf = [&](quint64 id, bool insert) {
        FlatIdMap::Range *n = scopeNumbers.find(id, insert);
        if (!n)
            return -1;
        if (n->first == 0) {
            n->first = int(exists.size()) + 1;
            exists.push_back(0);
        }
        return n->first - 1;
    };
    for (int i = 0; i < scopeCount; ++i) {
        step(i);
        const int s = numberOf(scopeTable.recordRef(i).id64(), true);
        if (s >= 0)
            exists[size_t(s)] = 1;
    }
    // the set's elements by id, for the row pass
    FlatIdMap inSet{size_t(elements.size())};
    for (auto it = elements.cbegin(); it != elements.cend(); ++it)
        if (it.value())
            if (FlatIdMap::Range *mark = inSet.find(it.key(), true))
                mark->first = 1;
    // the scopes the set reaches (existing ones only), and the counted rows
    // with their scopes' numbers, in table order
    std::vector<std::pair<int, ScopeRow>> counted;
    counted.reserve(size_t(edoRows));
    for (int i = 0; i < edoRows; ++i) {
        step(scopeCount + i);
        const QVTRecordRef row = scopeEdo.recordRef(i);
        const int s = numberOf(row.asUInt64(scopeColumn), true);
        if (s < 0)
            continue;
        const quint64 edoId = row.asUInt64(edoColumn);
        if (exists[size_t(s)]) {
            const FlatIdMap::Range *member = inSet.find(edoId, false);
            if (member && member->first == 1) {
                if (reached.size() < exists.size())
                    reached.resize(exists.size(), 0);
                reached[size_t(s)] = 1;
            }
        }
        if (flagColumn >= 0 && row.asInteger(flagColumn) < 3)
            counted.push_back({s, ScopeRow{edoId, numberColumn >= 0 ? row.asFloat(numberColumn) : 0.0,
                                           weightColumn >= 0 ? row.asFloat(weightColumn) : 0.0}});
    }
    inSet = FlatIdMap(0);
    reached.resize(exists.size(), 0);

    // the bill items the reached scopes relate to; each relation keeps its
    // scope's number (-1 when no row or scope has its id)
    QMap<quint64, QVTRecord> bills;
    std::vector<int> scopeOfRelation(size_t(relateRows), -1);
    // bill ids already looked up (first 1), found or not
    FlatIdMap lookedUp{size_t(billTable.isNull() ? 0 : billTable.recordCount())};
    for (int i = 0; i < relateRows; ++i) {
        step(scopeCount + edoRows + i);
        const QVTRecordRef relation = relate.recordRef(i);
        if (relation.dataIsNull(billColumn))
            continue;
        const int s = numberOf(relation.asUInt64(relateScopeColumn), false);
        scopeOfRelation[size_t(i)] = s;
        if (s < 0 || !reached[size_t(s)])
            continue;
        const quint64 billId = relation.asUInt64(billColumn);
        FlatIdMap::Range *seen = lookedUp.find(billId, true);
        if (seen && seen->first == 1)
            continue;
        if (seen)
            seen->first = 1;
        if (!bills.contains(billId)) {
            const QVTRecord bill = billTable.isNull() ? QVTRecord() : billTable.findByID64(billId);
            if (!bill.isNull())
                bills.insert(billId, bill);
        }
    }
    scopeNumbers = FlatIdMap(0);
    // the bills to sum (second: their slot + 1), the others from the memo
    int toSum = 0;
    for (const QVTRecord &bill : qAsConst(bills)) {
        if (!takesPart(bill))
            continue;
        double total = 0.0;
        if (memo.find(bill.id64(), &total)) {
            totals.insert(bill.id64(), total);
            continue;
        }
        if (FlatIdMap::Range *seen = lookedUp.find(bill.id64(), true))
            seen->second = ++toSum;
    }
    if (toSum == 0)
        return;

    // every relation of the bills to sum, by scope number (table order
    // within a scope): its bill's slot and its expression (equal texts share
    // one string)
    struct ScopeRelation
    {
        int bill;
        int expression;
    };
    const size_t scopes = exists.size();
    std::vector<int> relationStart(scopes + 1, 0);
    std::vector<std::pair<int, ScopeRelation>> relationsInOrder;
    QHash<QString, int> expressionIds;
    QVector<QString> expressions;
    for (int i = 0; i < relateRows; ++i) {
        step(scopeCount + edoRows + relateRows + i);
        const int s = scopeOfRelation[size_t(i)];
        if (s < 0)
            continue;
        const QVTRecordRef relation = relate.recordRef(i);
        const FlatIdMap::Range *sum = lookedUp.find(relation.asUInt64(billColumn), false);
        if (!sum || sum->second == 0)
            continue;
        const QString text = expressionColumn >= 0 ? relation.asString(expressionColumn) : QString();
        auto known = expressionIds.constFind(text);
        if (known == expressionIds.constEnd()) {
            known = expressionIds.insert(text, expressions.size());
            expressions.append(text);
        }
        ++relationStart[size_t(s) + 1];
        relationsInOrder.push_back({s, ScopeRelation{sum->second - 1, known.value()}});
    }
    std::vector<int>().swap(scopeOfRelation);
    for (size_t s = 1; s <= scopes; ++s)
        relationStart[s] += relationStart[s - 1];
    std::vector<ScopeRelation> relations(relationsInOrder.size());
    {
        std::vector<int> next(relationStart.begin(), relationStart.end() - 1);
        for (const auto &entry : relationsInOrder)
            relations[size_t(next[size_t(entry.first)]++)] = entry.second;
    }
    std::vector<std::pair<int, ScopeRelation>>().swap(relationsInOrder);

    // each counted row with its scope's relations, grouped by element (in
    // table order within an element), so that an element's values are read
    // once and stay at hand for all its pairs
    struct ElementRow
    {
        ScopeRow row;
        int first;
        int end;
    };
    FlatIdMap elementNumbers{size_t(elements.size())}; // id -> (number + 1, 0)
    std::vector<int> elementOfRow(counted.size(), -1);
    std::vector<int> rowStart(1, 0);
    for (size_t i = 0; i < counted.size(); ++i) {
        if ((i & 4095) == 0)
            progress.pulse();
        const size_t s = size_t(counted[i].first);
        if (relationStart[s] == relationStart[s + 1])
            continue;
        FlatIdMap::Range *n = elementNumbers.find(counted[i].second.edoId, true);
        if (!n)
            continue;
        if (n->first == 0) {
            n->first = int(rowStart.size());
            rowStart.push_back(0);
        }
        elementOfRow[i] = n->first - 1;
        ++rowStart[size_t(n->first)];
    }
    elementNumbers = FlatIdMap(0);
    for (size_t e = 1; e < rowStart.size(); ++e)
        rowStart[e] += rowStart[e - 1];
    std::vector<ElementRow> rows(size_t(rowStart.back()));
    for (size_t i = 0; i < counted.size(); ++i) {
        if ((i & 4095) == 0)
            progress.pulse();
        const int e = elementOfRow[i];
        if (e < 0)
            continue;
        const size_t s = size_t(counted[i].first);
        rows[size_t(rowStart[size_t(e)]++)] = {counted[i].second, relationStart[s], relationStart[s + 1]};
    }
    std::vector<std::pair<int, ScopeRow>>().swap(counted);
    std::vector<int>().swap(elementOfRow);

    progress.start(kPreparing, int(rows.size()) + 1);
    std::vector<double> sums(size_t(toSum), 0.0);
    std::vector<char> outside(size_t(toSum), 0);
    PairEvaluator pairs(elements, allEdoIndex());
    for (size_t i = 0; i < rows.size();) {
        const EDOID edoId = rows[i].row.edoId;
        const ElementValues *values = pairs.valuesOf(edoId);
        for (; i < rows.size() && rows[i].row.edoId == edoId; ++i) {
            if ((i & 1023) == 0)
                progress.setValue(int(i));
            if (!values)
                continue;
            const ElementRow &row = rows[i];
            for (int r = row.first; r < row.end; ++r) {
                const ScopeRelation &relation = relations[size_t(r)];
                sums[size_t(relation.bill)] += pairs.evaluate(*values, row.row, expressions[relation.expression]);
                if (!values->indexed)
                    outside[size_t(relation.bill)] = 1;
            }
        }
    }
    for (const QVTRecord &bill : qAsConst(bills)) {
        const FlatIdMap::Range *sum = lookedUp.find(bill.id64(), false);
        if (!sum || sum->second == 0)
            continue;
        const size_t slot = size_t(sum->second - 1);
        totals.insert(bill.id64(), sums[slot]);
        if (!outside[slot])
            memo.store(bill.id64(), sums[slot]);
    }
    // the run's tables go while the window still shows
    pairs.clear();
    progress.pulse();
    std::vector<ElementRow>().swap(rows);
    progress.pulse();
    bills.clear();
    progress.pulse();
}
} // namespace

void calcBillTotals(ElementSet elements, BillModelTotals &totals)
{
    EdoPropertyAndQuantity *store = EdoPropertyAndQuantity::instance();
    if (!store->isLoaded())
        store->loadEdoPropAndQty(modelDatabase(), EdoManager::instance());
    store->getAllBarQuantity();
    store->getAllNoBarQuanity();
    const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
    const QVTTable scopeEdo = consultTable(QStringLiteral("bill_scope_edo"));
    if (relate.isNull() || scopeEdo.isNull())
        return;
    const QString key = billItemKeyFieldName();

    EngineProgress progress(true);
    TotalsMemo &memo = TotalsMemo::of(relate, scopeEdo);
    if (largeSet(elements, scopeEdo)) {
        if (!memoTotalsOfRun(elements, totals, memo, progress))
            bulkBillTotals(elements, relate, scopeEdo, key, totals, memo, progress);
        progress.close();
        return;
    }
    const QMap<quint64, QVTRecord> scopes = scopesOfElements(elements, scopeEdo, progress);
    progress.start(kPreparing, scopes.size() + 1);
    QMap<quint64, QVTRecord> bills;
    const QVTTable billTable = linkedTable(relate, key, QStringLiteral("bqitem"));
    const int billColumn = relate.tableSchema().fieldSchemas().indexOf(key);
    QSet<quint64> seenBills;
    for (const QVTRecord &scope : scopes) {
        progress.step();
        for (const QVTRecord &relation : scope.detailRecords(relate.name(), QStringLiteral("~bill_scope_id"))) {
            if (billColumn < 0 || relation.dataIsNull(billColumn))
                continue;
            const quint64 id = relation.asUInt64(billColumn);
            if (id == 0 || seenBills.contains(id))
                continue;
            seenBills.insert(id);
            const QVTRecord bill = billTable.isNull() ? QVTRecord() : billTable.findByID64(id);
            if (!bill.isNull())
                bills.insert(id, bill);
        }
    }

    progress.start(kPreparing, bills.size() + 1);
    // each scope's rows and each element's values are read once per run
    QHash<quint64, QVector<ScopeRow>> scopeRows;
    PairEvaluator pairs(elements, allEdoIndex());
    for (const QVTRecord &bill : qAsConst(bills)) {
        progress.step();
        if (!takesPart(bill))
            continue;
        double total = 0.0;
        if (memo.find(bill.id64(), &total)) {
            totals.insert(bill.id64(), total);
            continue;
        }
        pairs.tookOutsideIndex();
        for (const QVTRecord &relation : bill.detailRecords(relate.name(), QStringLiteral("~") + key)) {
            const quint64 scopeId = relation.asUInt64(QStringLiteral("bill_scope_id"));
            auto rows = scopeRows.find(scopeId);
            if (rows == scopeRows.end())
                rows = scopeRows.insert(scopeId, countedScopeRows(scopeEdo, relation, scopeId));
            const QString expression = relation.asString(QStringLiteral("quantity_expr"));
            for (const ScopeRow &row : rows.value())
                pairs.add(row, expression, &total);
        }
        totals.insert(bill.id64(), total);
        if (!pairs.tookOutsideIndex())
            memo.store(bill.id64(), total);
    }
    progress.close();
}

void forgetBillTotals()
{
    TotalsMemo::forget();
}

void calcBillScopeRelations(ElementSet elements, BillModelTotals &totals)
{
    calcBillTotals(std::move(elements), totals);
}

void collectElementsWithChildren(const ElementSet &in, ElementSet &out, bool showProgress)
{
    EngineProgress progress(showProgress);
    progress.start(kPreparing, in.size() + 1);
    QMultiHash<EDOID, Edo *> children;
    const EdoIndex index = allEdoIndex();
    int seen = 0;
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        if ((++seen & 4095) == 0)
            progress.pulse();
        if (it.value() && it.value()->parentID() != 0)
            children.insert(it.value()->parentID(), it.value());
    }
    progress.step();
    for (Edo *edo : in) {
        progress.step();
        if (!edo)
            continue;
        out.insert(edo->edoID(), edo);
        for (auto c = children.constFind(edo->edoID()); c != children.constEnd() && c.key() == edo->edoID(); ++c)
            out.insert(c.value()->ID(), c.value());
    }
    progress.setValue(in.size() + 1);
    progress.close();
}

void collectPricedElements(const ElementSet &in, ElementSet &out, bool showProgress)
{
    collectElementsWithChildren(in, out, showProgress);
}
