/*
 * Evaluates the expressions that tie an element to bill items and turns the results into shares of
 * the bill quantity or into money. The shared path prepares the calculator of the element's type,
 * takes relations from the run's index or else from lookups, and passes each value through a share
 * function to a callback. The public functions differ in those two functions and in whether bar
 * variables are set. Model totals must be filled beforehand, because a bill item without a total
 * gets a share of zero.
 */
#include "ElementBillQuantities.h"

#include "BillScopeLookups.h"
#include "MeasureCosts.h"
#include "QuantitySources.h"

#include <ElementQtyCalculators.h>
#include <ScheduleQueries.h>

#include <QSet>

#include <cmath>
#include <vector>

using namespace QuantitySources;

bool isRebarElement(const Edo &edo)
{
    // Integer division, so type ids 2000 to 2999 match: 2999 / 1000 is 2, while 3000 / 1000 is 3.
    return edo.elementTypeID() / 1000 == 2;
}

void barSums(const QVector<EdoBarQuantity> &bars, int *djsl, double *zl)
{
    double count = 0;
    double weight = 0;
    for (const EdoBarQuantity &b : bars) {
        // The running count is truncated after each bar, not once at the end: two bars of 1.5 give
        // 1, then 2.5 cut to 2, where a plain sum would give 3.
        count = std::trunc(count + b.count * b.multiplier);
        weight += b.weight;
    }
    *djsl = int(count);
    *zl = weight;
}

void setRebarVariables(ElementQtyCalculator &calculator, const QVTRecord &scopeRow, double share)
{
    calculator.setVariable(QStringLiteral("DJSL"), scopeRow.asFloat(QStringLiteral("bar_number")) * share);
    calculator.setVariable(QStringLiteral("ZL"), scopeRow.asFloat(QStringLiteral("bar_quantity")) * share);
}

void elementVariables(ElementQtyCalculator &calculator, const Edo &edo, double share, const QStringList &summableKeys,
                      bool withBars)
{
    // A slice reads its parent's quantities, so its own part comes in only through share.
    const Edo &base = edo.isSlice() && edo.getParent() ? *edo.getParent() : edo;
    const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        if (!it->enabled)
            continue;
        const bool summable = GlobalUtils::isSummableQuantity(summableKeys, edo.elementTypeID(), it->code);
        // Only summable quantities are scaled. With a share of 0.25, a summable 8 becomes 2, while
        // another quantity keeps its 8.
        calculator.setVariable(it->code, summable ? it->value * share : it->value);
    }
    if (withBars && edo.hasBar()) {
        int djsl = 0;
        double zl = 0;
        barSums(base.getBarQuantity(), &djsl, &zl);
        calculator.setVariable(QStringLiteral("DJSL"), djsl);
        calculator.setVariable(QStringLiteral("ZL"), zl);
    }
}

// Returns false when the run gives no answer for the element, and the caller then has to use the
// lookups. True with no rows is a full answer: nothing is reported.
bool rebarValuesOfRun(ElementQtyCalculator &calculator, EDOID edoId, double share,
                      const std::function<void(const BillRelation &, double)> &onValue)
{
    std::vector<ScopeRowRelation> rows;
    if (!elementScopeRowRelationsOfRun(edoId, rows))
        return false;
    for (const ScopeRowRelation &row : rows) {
        if (row.relation.bill->isNull())
            continue;
        // Count and weight belong to the row, so they are set again before each evaluation;
        // otherwise an expression would use the previous row's values.
        calculator.setVariable(QStringLiteral("DJSL"), row.barNumber * share);
        calculator.setVariable(QStringLiteral("ZL"), row.barQuantity * share);
        calculator.setExpression(*row.relation.expression);
        onValue(row.relation, calculator.evaluate());
    }
    return true;
}

double billShare(double q, const QVTRecord &bill, const BillModelTotals &totals)
{
    if (totals.isEmpty())
        return 0.0;
    const auto it = totals.constFind(bill.id64());
    if (it == totals.constEnd() || it.value() == 0.0)
        return 0.0;
    // Splits the bill quantity in proportion to the model: with q 20, a total of 80 and a bill
    // quantity of 100, the share is 25. The zero check above keeps this division defined.
    return billItemQuantity(bill) * (q / it.value());
}

double billShare(double q, const BillRelation &relation, const BillModelTotals &totals)
{
    if (totals.isEmpty())
        return 0.0;
    const auto it = totals.constFind(relation.billId);
    if (it == totals.constEnd() || it.value() == 0.0)
        return 0.0;
    return relation.billQuantity() * (q / it.value());
}

namespace {

// Clears the calculator unless every variable it holds is one the element
// sets: the element then sets all it holds, so its expressions evaluate as
// after a clear (a name it does not set still fails), and the calculator
// keeps its parsed expressions.
void clearForElement(ElementQtyCalculator &calculator, const Edo &edo, bool withBars)
{
    QSet<QString> names;
    if (isRebarElement(edo)) {
        names << QStringLiteral("DJSL") << QStringLiteral("ZL");
    } else {
        // These conditions mirror the ones in elementVariables and must change together with them.
        // A name listed here but not set there could keep the previous element's value.
        const Edo &base = edo.isSlice() && edo.getParent() ? *edo.getParent() : edo;
        const QMap<QString, EdoQuantity> &quantities = base.getQuantity();
        for (auto it = quantities.cbegin(); it != quantities.cend(); ++it)
            if (it->enabled)
                names.insert(it->code);
        if (withBars && edo.hasBar())
            names << QStringLiteral("DJSL") << QStringLiteral("ZL");
    }
    int held = 0;
    for (const QString &name : qAsConst(names))
        held += calculator.hasVariable(name) ? 1 : 0;
    // Holding A, B and C when the element sets A and B gives held 2 against 3, so C is stale and
    // everything is cleared. If the element sets A, B, C and D, held is 3 and nothing needs
    // clearing.
    if (calculator.variableCount() > held)
        calculator.clearVariables();
}

// A relation read outside a run's index; bill and expression must outlive it.
BillRelation relationOf(const QVTRecord &bill, const QString &expression)
{
    BillRelation r;
    r.bill = &bill;
    r.billId = bill.id64();
    r.expression = &expression;
    return r;
}

// Runs the element's relations: onQuantity(relation, shared quantity), for
// relations with a bill item; shareOf(q, relation) gives the share.
template <class ShareOf, class OnQuantity>
void eachBillQuantity(const Edo &edo, double share, const QStringList &summableKeys, const ShareOf &shareOf,
                      bool withBars, const OnQuantity &onQuantity)
{
    ElementQtyCalculator *calculator = ElementQtyCalculators::instance()->calculator(edo.elementTypeID(), false);
    clearForElement(*calculator, edo, withBars);
    const QString key = billItemKeyFieldName();
    if (isRebarElement(edo)) {
        // Each value is shared first and then reported, the same order as in the paths below.
        if (rebarValuesOfRun(*calculator, edo.edoID(), share,
                             [&](const BillRelation &r, double q) { onQuantity(r, shareOf(q, r)); }))
            return;
        for (const QVTRecord &row : elementBillScopeRows(edo.edoID())) {
            for (const QVTRecord &relation : scopeRowRelations(row)) {
                const QVTRecord bill = relationBillItem(relation, key);
                if (bill.isNull())
                    continue;
                setRebarVariables(*calculator, row, share);
                const QString expression = relationExpression(relation);
                // The relation points at the local bill and expression, so a callback must not
                // keep it after it returns.
                const BillRelation r = relationOf(bill, expression);
                calculator->setExpression(expression);
                onQuantity(r, shareOf(calculator->evaluate(), r));
            }
        }
        return;
    }
    std::vector<BillRelation> ofRun;
    if (elementBillRelationsOfRun(edo.edoID(), ofRun)) {
        // An empty list from the run is final: the element has no relations, so neither variables
        // nor lookups are needed.
        if (ofRun.empty())
            return;
        // Set once, since all relations of a non-rebar element are evaluated on the same values.
        elementVariables(*calculator, edo, share, summableKeys, withBars);
        for (const BillRelation &r : ofRun) {
            if (r.bill->isNull())
                continue;
            calculator->setExpression(*r.expression);
            onQuantity(r, shareOf(calculator->evaluate(), r));
        }
        return;
    }
    const QVTRecordList relations = elementBillRelations(edo.edoID());
    if (relations.isEmpty())
        return;
    elementVariables(*calculator, edo, share, summableKeys, withBars);
    for (const QVTRecord &relation : relations) {
        const QVTRecord bill = relationBillItem(relation, key);
        if (bill.isNull())
            continue;
        const QString expression = relationExpression(relation);
        const BillRelation r = relationOf(bill, expression);
        calculator->setExpression(expression);
        onQuantity(r, shareOf(calculator->evaluate(), r));
    }
}

} // namespace

double elementAmount(const Edo *edo, double share, const QStringList &summableKeys, const BillModelTotals &totals)
{
    if (!edo)
        return 0.0;
    double amount = 0.0;
    eachBillQuantity(
        *edo, share, summableKeys, [&](double q, const BillRelation &r) { return billShare(q, r, totals); }, true,
        [&](const BillRelation &r, double q) { amount += r.billPrice() * q + measureCost(*r.bill, q); });
    return amount;
}

RunBillItems::RunBillItems(const BillModelTotals &totals) : m_totals(totals), m_items(size_t(billSlotCount())) {}

RunBillItems::Item *RunBillItems::item(const BillRelation &relation)
{
    // A relation without a slot, or with one beyond the size fixed at construction, yields null,
    // and the callers then compute the value directly.
    return relation.slot >= 0 && size_t(relation.slot) < m_items.size() ? &m_items[size_t(relation.slot)] : nullptr;
}

double RunBillItems::share(double q, const BillRelation &relation)
{
    Item *it = item(relation);
    if (!it)
        return billShare(q, relation, m_totals);
    // Total and bill quantity are read once per slot, so later changes to either are not seen by
    // this object. A missing or zero total is remembered too, as hasTotal false.
    if (!it->shareRead) {
        it->shareRead = true;
        const auto total = m_totals.constFind(relation.billId);
        it->hasTotal = total != m_totals.constEnd() && total.value() != 0.0;
        if (it->hasTotal) {
            it->total = total.value();
            it->quantity = relation.billQuantity();
        }
    }
    // Keeps the operation order of billShare, so both ways round alike and give the same result.
    return it->hasTotal ? it->quantity * (q / it->total) : 0.0;
}

double RunBillItems::amount(const BillRelation &relation, double q)
{
    Item *it = item(relation);
    if (!it)
        return relation.billPrice() * q + measureCost(*relation.bill, q);
    if (!it->amountRead) {
        it->amountRead = true;
        it->price = relation.billPrice();
        const BillMeasures *measures = memoBillMeasures(*relation.bill);
        // Null from the memo means the cost has to be worked out from the bill record on every
        // call. A memo entry without expressions is stored as null measures instead, which adds no
        // cost.
        it->measuresByLookup = !measures;
        it->measures = measures && !measures->expressions.isEmpty() ? measures : nullptr;
    }
    if (it->measuresByLookup)
        return it->price * q + measureCost(*relation.bill, q);
    // no measure rows cost 0.0
    return it->price * q + (it->measures ? measureCost(*it->measures, q) : 0.0);
}

// Sums as the overload taking totals does, but reads bill values through the slots of bills. Pass
// the same object for many elements, or nothing is gained from keeping them.
double elementAmount(const Edo *edo, double share, const QStringList &summableKeys, RunBillItems &bills)
{
    if (!edo)
        return 0.0;
    double amount = 0.0;
    eachBillQuantity(
        *edo, share, summableKeys, [&](double q, const BillRelation &r) { return bills.share(q, r); }, true,
        [&](const BillRelation &r, double q) { amount += bills.amount(r, q); });
    return amount;
}

// Adds to out without clearing it, so results of several elements can be gathered; relations
// giving 3 and 4 for one bill item add 7. A zero share still creates an entry. Bar variables are
// left out here for non-rebar elements, while rebar elements get theirs from their scope rows.
void elementQuantitiesPerBill(const Edo &edo, double share, const QStringList &summableKeys,
                              const BillModelTotals &totals, QHash<quint64, double> &out)
{
    eachBillQuantity(
        edo, share, summableKeys, [&](double q, const BillRelation &r) { return billShare(q, r, totals); }, false,
        [&](const BillRelation &r, double q) { out[r.billId] += q; });
}
