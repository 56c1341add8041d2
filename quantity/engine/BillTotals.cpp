#include "BillTotals.h"

#include "BillScopeLookups.h"
#include "EdoIndex.h"
#include "EngineProgress.h"
#include "QuantitySources.h"

#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <ElementQtyCalculators.h>
#include <QMap>
#include <QSet>

using namespace QuantitySources;

namespace {
const QString kPreparing = QStringLiteral("正在准备数据...");

// What one element gives the formulas of the totals, worked out once per run.
struct ElementValues
{
    ElementQtyCalculator *calculator = nullptr;
    bool rebar = false;
    // the calculator's stored values, which stay in place for the run
    QVector<QPair<double *, double>> quantities;
    double *djslSlot = nullptr;
    double *zlSlot = nullptr;
    int djsl = 0;
    double zl = 0;
};

ElementValues elementValues(const Edo &edo)
{
    ElementValues v;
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
        else
            v.quantities.append({v.calculator->variableSlot(it->code), it->value * scale});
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
    const int rows = scopeEdo.recordCount();
    if (qint64(elements.size()) * 8 > rows) {
        progress.start(kPreparing, rows + 1);
        const int column = scopeEdo.tableSchema().fieldSchemas().indexOf(QStringLiteral("edo_id"));
        for (int i = 0; i < rows; ++i) {
            progress.step();
            const QVTRecord row = scopeEdo.records(i);
            if (elements.value(row.asUInt64(column), nullptr))
                take(row);
        }
        return scopes;
    }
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
    EdoIndex &index = allEdoIndex();
    // each scope's rows and each element's values are read once per run
    QHash<quint64, QVector<ScopeRow>> scopeRows;
    QHash<EDOID, ElementValues> values;
    for (const QVTRecord &bill : bills) {
        progress.step();
        const QVTRecord file = linkedRecord(bill, QStringLiteral("budget_file_id"), QStringLiteral("budget_file"));
        if (file.asInteger(QStringLiteral("budget_type")) != 1 || bill.asInteger(QStringLiteral("bq_type")) == 3)
            continue;
        double total = 0.0;
        for (const QVTRecord &relation : bill.detailRecords(relate.name(), QStringLiteral("~") + key)) {
            const quint64 scopeId = relation.asUInt64(QStringLiteral("bill_scope_id"));
            auto rows = scopeRows.find(scopeId);
            if (rows == scopeRows.end())
                rows = scopeRows.insert(scopeId, countedScopeRows(scopeEdo, relation, scopeId));
            const QString expression = relation.asString(QStringLiteral("quantity_expr"));
            for (const ScopeRow &row : rows.value()) {
                auto v = values.find(row.edoId);
                if (v == values.end()) {
                    Edo *edo = elements.value(row.edoId, nullptr);
                    if (!edo)
                        edo = index.findEdoById(row.edoId);
                    if (!edo)
                        continue;
                    v = values.insert(row.edoId, elementValues(*edo));
                }
                ElementQtyCalculator &calculator = *v->calculator;
                calculator.resetVariables();
                if (v->rebar) {
                    *v->djslSlot = row.barNumber;
                    *v->zlSlot = row.barQuantity;
                } else {
                    for (const QPair<double *, double> &q : v->quantities)
                        if (q.first)
                            *q.first = q.second;
                    *v->djslSlot = v->djsl;
                    *v->zlSlot = v->zl;
                }
                calculator.setExpression(expression);
                total += calculator.evaluate();
            }
        }
        totals.insert(bill.id64(), total);
    }
    progress.close();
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
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        if (it.value() && it.value()->parentID() != 0)
            children.insert(it.value()->parentID(), it.value());
    progress.step();
    for (Edo *edo : in) {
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
