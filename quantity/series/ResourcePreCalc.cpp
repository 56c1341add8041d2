// Resource pre-calculation: per task, the rebar weight and concrete of its
// elements and the quantities of the curves' resources over its span.
#include "PXMScheduleChartCalcToolkit.h"
#include "ResourceDimensions.h"

#include <BillScopeLookups.h>
#include <BillTotals.h>
#include <EdoIndex.h>
#include <ElementBillQuantities.h>
#include <ElementQtyCalculator.h>
#include <ElementQtyCalculators.h>
#include <EngineProgress.h>
#include <FlatIdMap.h>
#include <QuantitySources.h>
#include <ScheduleQueries.h>
#include <TaskAmounts.h>

#include <algorithm>

using namespace QuantitySources;

namespace {

// Quantity codes that count as concrete for element type 1063, on top of the TJ and TTJ of
// isConcreteCode. The comparison is exact, so case matters.
const char *const kConcreteCodes1063[] = {"XJBHJDTJ", "LHJDTJ",  "QHJDTJ",  "FBJCHJDTJ", "TJHJDTJ", "JCLHJDTJ",
                                          "ZDHJDTJ",  "LXBHJDTJ", "QLHJDTJ", "ZCTHJDTJ",  "LLHJDTJ"};

bool isRebarType(const Edo &edo)
{
    // Integer division: type ids 2000 to 2999 give 2.
    return edo.elementTypeID() / 1000 == 2;
}

// Type 1063 is matched by its own codes even when concrete is false; if none fits, it falls
// through to the rule for the other types.
bool isConcreteCode(const Edo &edo, bool concrete, const QString &code)
{
    if (edo.elementTypeID() == 1063)
        for (const char *c : kConcreteCodes1063)
            if (code == QLatin1String(c))
                return true;
    return concrete && (code == QLatin1String("TJ") || code == QLatin1String("TTJ"));
}

} // namespace

// Runs in three passes. The first ties tasks to their elements and shares, the second totals the
// bill items over those elements and their children, and the third writes ScheduleEDORes_All and
// ScheduleBQRes_All. The third needs totals that cover the elements of the whole schedule, so it
// cannot be merged with the others.
void PXMScheduleChartCalcToolkit::preCalcResources()
{
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    const QVTRecordList tasks = schedule ? schedule.createRecordList() : QVTRecordList::create();
    EngineProgress progress;
    progress.start(QStringLiteral("资源预计算1/3"), tasks.count());
    // Drops the row handles of an earlier run. They would otherwise be found again after
    // ScheduleBQRes_All is cleared below, and new quantities would be added to rows no longer in
    // the table.
    m_taskDimensionRows.clear();
    progress.pulse();
    // Also empties m_billCredits, so the credits of the bills are worked out against the new
    // index.
    buildDimensionIndex();
    m_taskElementShares.clear();
    progress.pulse();
    const QVTTable links = mainTable(QStringLiteral("schedule_edo"));
    RowGroups linksOf;
    linksOf.build(links, QStringLiteral("schedule_id"), &progress, QStringLiteral("edo_id"));
    EdoIndex &index = allEdoIndex();
    ElementSet found;
    for (const QVTRecord &task : tasks) {
        progress.step();
        const int state = task.asInteger(QStringLiteral("relate_state"));
        // Tasks left out here get no element shares, but the third pass still visits them for
        // bills without model elements.
        if ((state != 1 && state != 2) || hasExcludedDisplayPlan(task))
            continue;
        const QString id = QString::number(task.id64());
        linksOf.eachValue(task.id64(), [&](int, quint64 e) {
            Edo *edo = index.findEdoById(e);
            if (!edo)
                return;
            found.insert(e, edo);
            // One task id can collect several pairs. The element is kept as an id and looked up
            // again in m_linkedElements in the third pass.
            m_taskElementShares.insert(id, qMakePair(EDOID(e), taskElementShare(*edo)));
        });
    }
    progress.start(QStringLiteral("资源预计算2/3"), 1);
    progress.step();
    m_linkedElements.clear();
    // The third pass credits children as well, so the set behind the bill totals has to include
    // them.
    collectElementsWithChildren(found, m_linkedElements, true);
    // the bill totals find the set's bill items in the run's indexes
    const BillScopeRun scopeRun(m_linkedElements.size(), &progress);
    m_billModelTotals.clear();
    calcBillTotals(m_linkedElements, m_billModelTotals);

    table(QStringLiteral("ScheduleEDORes_All")).clear();
    table(QStringLiteral("ScheduleBQRes_All")).clear();

    progress.start(QStringLiteral("资源预计算3/3"), tasks.count());
    RunBillItems bills(m_billModelTotals);
    m_runBills = &bills;
    // From here addRelationResources can work by slot. An entry of nullptr means that the credits
    // of that bill have not been fetched yet.
    m_creditsOfSlot.assign(size_t(billSlotCount()), nullptr);
    // Resets the members on every way out, also when addMemberQuantity throws. It is declared
    // after bills and so destroyed before it, which keeps m_runBills from pointing at a dead
    // object.
    struct Done
    {
        PXMScheduleChartCalcToolkit *kit;
        ~Done()
        {
            kit->m_runBills = nullptr;
            // The swap with a temporary gives back the memory, which clear() would keep. The
            // pointers lead into m_billCredits and must not outlive its contents.
            std::vector<const QVector<BillCredit> *>().swap(kit->m_creditsOfSlot);
        }
    } done{this};
    for (const QVTRecord &task : tasks) {
        progress.step();
        // Element resources need a planned or a real start date; the bills without model elements
        // further down do not.
        if (!task.asString(QStringLiteral("start_date_plan")).isEmpty() ||
            !task.asString(QStringLiteral("start_date_real")).isEmpty()) {
            // values() lists the latest link first: walk them in link order
            QList<QPair<EDOID, double>> pairs = m_taskElementShares.values(QString::number(task.id64()));
            std::reverse(pairs.begin(), pairs.end());
            for (const auto &pair : pairs) {
                Edo *edo = m_linkedElements.value(pair.first, nullptr);
                if (!edo)
                    continue;
                // An element with bars that is not of a rebar type goes through both methods. For
                // a rebar type addElementResources returns at once, so the first method does the
                // work alone.
                const auto both = [&](Edo *e) {
                    progress.pulse(); // a task may hold many elements
                    if (isRebarType(*e) || e->hasBar())
                        addRebarResources(task, e, pair.second);
                    addElementResources(task, e, pair.second);
                };
                both(edo);
                // Direct children are credited with the linked element's share, one level deep.
                for (int k = 0; k < edo->getChildCount(); ++k)
                    if (Edo *child = edo->getChild(k))
                        both(child);
            }
        }
        addNoModelBillResourcesOfTask(task, m_dimensionIndex, m_model, m_taskDimensionRows);
    }
    // Makes the next calcToDate rebuild the start rows, so that they take their details from the
    // rows written here.
    stale = true;
    progress.close();
}

void PXMScheduleChartCalcToolkit::addRebarResources(const QVTRecord &task, Edo *edo, double ratio)
{
    if (!edo || (!isRebarType(*edo) && !edo->hasBar()))
        return;
    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(edo->elementTypeID(), false);
    // The calculator comes from a shared instance and may still hold the variables of an element
    // handled before.
    calc->resetVariables();
    // A slice takes its bars from the parent, but its bill relations are looked up by its own id
    // below.
    const Edo *base = edo->isSlice() && edo->getParent() ? edo->getParent() : edo;
    const QString taskId = QString::number(task.id64());
    QVTTable all = table(QStringLiteral("ScheduleEDORes_All"));
    QVTRecord rebar;
    if (base->hasBar()) {
        double weight = 0.0;
        // Bars weighing 40 and 60 at a ratio of 0.25 give 25.
        for (const EdoBarQuantity &b : base->getBarQuantity())
            weight += ratio * b.weight;
        rebar = all.newRecord();
        rebar.setAsString(QStringLiteral("Unit"), QStringLiteral("kg"));
        rebar.setAsString(QStringLiteral("EDO"), QStringLiteral("钢筋"));
        rebar.setAsString(QStringLiteral("ScheduleID"), taskId);
        rebar.setAsFloat(QStringLiteral("Quantity"), weight);
    }
    // The values of the run are tried first, each going on to addRelationResources. If the call
    // returns false, the relations are walked record by record and billShare works out the share.
    if (!rebarValuesOfRun(*calc, edo->edoID(), ratio, [&](const BillRelation &r, double q) {
            addRelationResources(task.id64(), r, q);
        })) {
        const QString key = billItemKeyFieldName();
        for (const QVTRecord &row : elementBillScopeRows(edo->edoID())) {
            for (const QVTRecord &rel : scopeRowRelations(row)) {
                const QVTRecord bill = relationBillItem(rel, key);
                if (bill.isNull())
                    continue;
                // Number and quantity are scaled before the expression is evaluated: a
                // bar_quantity of 200 at ratio 0.25 enters as ZL = 50. The result must not be
                // scaled again.
                calc->setVariable(QStringLiteral("DJSL"), row.asFloat(QStringLiteral("bar_number")) * ratio);
                calc->setVariable(QStringLiteral("ZL"), row.asFloat(QStringLiteral("bar_quantity")) * ratio);
                calc->setExpression(relationExpression(rel));
                const double q = billShare(calc->evaluate(), bill, m_billModelTotals);
                addBillItemResources(task.id64(), bill, q);
            }
        }
    }
    if (!rebar.isNull())
        all.append(rebar);
}

// One loop over the quantities writes the concrete rows and fills the calculator's variables; the
// bill relations are evaluated after it. An expression may use more than one variable, so the loop
// has to be finished first.
void PXMScheduleChartCalcToolkit::addElementResources(const QVTRecord &task, Edo *edo, double ratio)
{
    if (!edo || isRebarType(*edo))
        return;
    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(edo->elementTypeID(), false);
    calc->resetVariables();
    const Edo *base = edo->isSlice() && edo->getParent() ? edo->getParent() : edo;
    const bool concrete = isConcreteElement(edo);
    const QString taskId = QString::number(task.id64());
    QVTTable all = table(QStringLiteral("ScheduleEDORes_All"));
    QVTRecordList rows = QVTRecordList::create();
    const QMap<QString, EdoQuantity> &quantities = base->getQuantity();
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        const EdoQuantity &q = it.value();
        // Concrete rows are written whether or not the quantity is enabled; that flag decides
        // about the variables alone.
        if (isConcreteCode(*edo, concrete, q.code)) {
            QVTRecord r = all.newRecord();
            r.setAsString(QStringLiteral("EDO"), QStringLiteral("混凝土"));
            r.setAsString(QStringLiteral("ScheduleID"), taskId);
            r.setAsFloat(QStringLiteral("Quantity"), ratio * q.value);
            r.setAsString(QStringLiteral("Unit"), q.unit);
            rows.add(r);
        }
        // The ratio applies to quantities that can be summed over parts of an element. At ratio
        // 0.5 a summable 12 becomes 6, while a value of 3 that is not summable stays 3.
        if (q.enabled)
            calc->setVariable(q.code, GlobalUtils::isSummableQuantity(*m_summableKeys, edo->elementTypeID(), q.code)
                                          ? ratio * q.value
                                          : q.value);
    }
    std::vector<BillRelation> ofRun;
    if (elementBillRelationsOfRun(edo->edoID(), ofRun)) {
        for (const BillRelation &r : ofRun) {
            if (r.bill->isNull())
                continue;
            calc->setExpression(*r.expression);
            addRelationResources(task.id64(), r, calc->evaluate());
        }
    } else {
        const QString key = billItemKeyFieldName();
        for (const QVTRecord &rel : elementBillRelations(edo->edoID())) {
            const QVTRecord bill = relationBillItem(rel, key);
            if (bill.isNull())
                continue;
            calc->setExpression(relationExpression(rel));
            const double q = billShare(calc->evaluate(), bill, m_billModelTotals);
            addBillItemResources(task.id64(), bill, q);
        }
    }
    all.append(rows);
}

// Turns an evaluated value into the bill's share and credits it. During a run with a valid slot
// the credits are reached by index; otherwise addBillItemResources finds them by bill id.
void PXMScheduleChartCalcToolkit::addRelationResources(quint64 taskId, const BillRelation &relation, double q)
{
    if (!m_runBills || relation.slot < 0 || size_t(relation.slot) >= m_creditsOfSlot.size()) {
        addBillItemResources(taskId, *relation.bill, billShare(q, relation, m_billModelTotals));
        return;
    }
    const double x = m_runBills->share(q, relation);
    if (relation.bill->isNull())
        return;
    // most bill items have none: those point at one empty list at hand
    static const QVector<BillCredit> none;
    // Three states: nullptr is not fetched yet, &none is nothing to credit, and other pointers
    // lead to a list in m_billCredits. Being a reference, it keeps the fetched state for later
    // calls.
    const QVector<BillCredit> *&credits = m_creditsOfSlot[size_t(relation.slot)];
    if (!credits) {
        // The address is kept, so while slots are in use m_billCredits must not be cleared, nor
        // move its values when others are inserted.
        credits = &billCredits(*relation.bill);
        if (credits->isEmpty())
            credits = &none;
    }
    if (credits != &none)
        addBillCredits(taskId, *credits, x);
}

void PXMScheduleChartCalcToolkit::addBillItemResources(quint64 taskId, const QVTRecord &bill, double x)
{
    if (bill.isNull())
        return;
    addBillCredits(taskId, billCredits(bill), x);
}

// Flattens the path from a bill item to its member rows into factors that do not depend on the
// quantity. Empty lists are cached too, so a bill without members is not walked again. The result
// holds for the current dimension index, whose rebuild clears the cache.
const QVector<PXMScheduleChartCalcToolkit::BillCredit> &PXMScheduleChartCalcToolkit::billCredits(const QVTRecord &bill)
{
    // The walk of norm items, usages and mixtures is the same for every
    // quantity of a bill item: it is made once per run.
    auto it = m_billCredits.find(bill.id64());
    if (it == m_billCredits.end()) {
        QVector<BillCredit> credits;
        const QVTTable resources = consultTable(QStringLiteral("resource"));
        for (const QVTRecord &norm : bill.detailRecords(QStringLiteral("norm_item"), QStringLiteral("~bqitem_id"))) {
            const double normUsage = norm.asFloat(QStringLiteral("usage"));
            for (const QVTRecord &use : norm.detailRecords(QStringLiteral("budget_usage"), QStringLiteral("~norm_item_id"))) {
                const QVTRecord res = linkedRecord(use, QStringLiteral("resource_id"), QStringLiteral("resource"));
                if (res.isNull())
                    continue;
                const double usage = use.asFloat(QStringLiteral("usage"));
                const QVTRecordList ratios =
                    res.detailRecords(QStringLiteral("resource_mixture_ratio"), QStringLiteral("~resource_id"));
                if (ratios.isEmpty()) {
                    for (const QVTRecord &m : dimensionsOfResource(res))
                        credits.append(
                            BillCredit{m.id64(), m.asFloat(QStringLiteral("Factor")), normUsage, usage, 1.0, false});
                    continue;
                }
                // Here the components are credited and the mixture itself is not, unlike in
                // addNoModelBillItemResources. A component that is not found is skipped and the
                // next one is tried.
                for (const QVTRecord &ratio : ratios) {
                    const QVTRecord component =
                        resources ? resources.findByID64(ratio.asUInt64(QStringLiteral("mixture_resource_id"))) : QVTRecord();
                    if (component.isNull())
                        continue;
                    for (const QVTRecord &m : dimensionsOfResource(component))
                        credits.append(BillCredit{m.id64(), m.asFloat(QStringLiteral("Factor")), normUsage, usage,
                                                  ratio.asFloat(QStringLiteral("usage")), true});
                }
            }
        }
        it = m_billCredits.insert(bill.id64(), credits);
    }
    return it.value();
}

void PXMScheduleChartCalcToolkit::addBillCredits(quint64 taskId, const QVector<BillCredit> &credits, double x)
{
    if (credits.isEmpty())
        return;
    // Fetched once for the whole list. The reference stays valid because addMemberQuantity inserts
    // into the inner hash and not into byTask.
    QHash<quint64, QVTRecord> &ofTask = m_taskDimensionRows.byTask[taskId];
    for (const BillCredit &c : credits) {
        // The products are formed in the same order as in addNoModelBillItemResources, so both
        // round alike. With x = 100, norm usage 0.5, usage 2 and mixture usage 0.3 the steps are
        // 50, 100 and 30.
        const double base = c.usage * (c.normUsage * x);
        addMemberQuantity(c.memberId, c.factor, taskId, c.mixed ? base * c.mixtureUsage : base, m_model,
                          m_taskDimensionRows, ofTask);
    }
}

void PXMScheduleChartCalcToolkit::addDimensionQuantity(const QVTRecord &member, quint64 taskId, double quantity)
{
    addNoModelDimensionQuantity(member, taskId, quantity, m_model, m_taskDimensionRows);
}

void PXMScheduleChartCalcToolkit::addScheduleEdoResource(qint64 scheduleInfoId, const QString &edo, double quantity,
                                                         const QString &unit)
{
    QVTTable t = table(QStringLiteral("ScheduleEDORes"));
    QVTRecord r = t.newRecord();
    r.setAsString(QStringLiteral("EDO"), edo);
    r.setAsInt64(QStringLiteral("ScheduleInfoID"), scheduleInfoId);
    r.setAsFloat(QStringLiteral("Quantity"), quantity);
    r.setAsString(QStringLiteral("Unit"), unit);
    t.append(r);
}
