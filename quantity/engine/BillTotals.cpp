#include "BillTotals.h"

#include "BillScopeLookups.h"
#include "EdoIndex.h"
#include "EngineProgress.h"
#include "QuantitySources.h"

#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <ElementQtyCalculators.h>
#include <QMap>

using namespace QuantitySources;

namespace {
const QString kPreparing = QStringLiteral("正在准备数据...");

// The variables of one element of a scope, set on its type's calculator.
void setScopeElementVariables(ElementQtyCalculator &calculator, const Edo &edo, const QVTRecord &row)
{
    calculator.resetVariables();
    if (edo.specialtyID() == 2) {
        calculator.setVariable(QStringLiteral("DJSL"), row.asFloat(QStringLiteral("bar_number")));
        calculator.setVariable(QStringLiteral("ZL"), row.asFloat(QStringLiteral("bar_quantity")));
        return;
    }
    const bool slice = edo.isSlice() && edo.getParent();
    const Edo &base = slice ? *edo.getParent() : edo;
    const double scale = slice ? double(edo.getPercent()) : 1.0;
    int djsl = 0;
    double zl = 0;
    if (edo.hasBar())
        barSums(edo.getBarQuantity(), &djsl, &zl);
    const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        if (!it->enabled)
            continue;
        if (it->code == QLatin1String("ZL"))
            zl += it->value * scale;
        else
            calculator.setVariable(it->code, it->value * scale);
    }
    calculator.setVariable(QStringLiteral("DJSL"), djsl);
    calculator.setVariable(QStringLiteral("ZL"), zl);
}
// The element rows of the scope with manual_flag below 3, in table order:
// the scope's detail rows when the scope exists, else those the filter
// finds.
QVTRecordList countedScopeRows(const QVTTable &scopeEdo, const QVTRecord &relation, quint64 scopeId)
{
    const QVTRecord scope = linkedRecord(relation, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
    if (scope.isNull())
        return scopeEdo.createRecordList(
            QStringLiteral("(%1=%2)and(manual_flag < 3)").arg(QStringLiteral("bill_scope_id"), QString::number(scopeId)));
    QVTRecordList rows = QVTRecordList::create();
    for (const QVTRecord &row : scope.detailRecords(scopeEdo.name(), QStringLiteral("~bill_scope_id")))
        if (row.asInteger(QStringLiteral("manual_flag")) < 3)
            rows.add(row);
    return rows;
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
    progress.start(kPreparing, elements.size() + 1);
    QMap<quint64, QVTRecord> scopes;
    for (Edo *edo : qAsConst(elements)) {
        progress.step();
        if (!edo)
            continue;
        for (const QVTRecord &row : scopeEdo.createRecordList(idFilter(QStringLiteral("edo_id"), edo->edoID()))) {
            const QVTRecord scope = linkedRecord(row, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
            if (!scope.isNull() && !scopes.contains(scope.id64()))
                scopes.insert(scope.id64(), scope);
        }
    }
    progress.start(kPreparing, scopes.size() + 1);
    QMap<quint64, QVTRecord> bills;
    for (const QVTRecord &scope : qAsConst(scopes)) {
        progress.step();
        for (const QVTRecord &relation : scope.detailRecords(relate.name(), QStringLiteral("~bill_scope_id"))) {
            if (relation.dataIsNull(key))
                continue;
            const QVTRecord bill = linkedRecord(relation, key, QStringLiteral("bqitem"));
            if (!bill.isNull() && !bills.contains(bill.id64()))
                bills.insert(bill.id64(), bill);
        }
    }

    progress.start(kPreparing, bills.size() + 1);
    EdoIndex &index = allEdoIndex();
    // each scope's element rows are read once per run
    QHash<quint64, QVTRecordList> scopeRows;
    for (const QVTRecord &bill : qAsConst(bills)) {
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
            for (const QVTRecord &row : rows.value()) {
                const EDOID id = row.asUInt64(QStringLiteral("edo_id"));
                Edo *edo = elements.value(id, nullptr);
                if (!edo)
                    edo = index.findEdoById(id);
                if (!edo)
                    continue;
                ElementQtyCalculator *calculator =
                    ElementQtyCalculators::instance()->calculator(edo->elementTypeID(), false);
                setScopeElementVariables(*calculator, *edo, row);
                calculator->setExpression(expression);
                total += calculator->evaluate();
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
