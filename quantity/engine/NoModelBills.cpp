/*
 * Derives quantities, costs and resources from no_model_bill rows, each of which ties a schedule
 * task to a bill item with a current_quantity. The collectors go from tasks or relations to bill
 * items and on to norm items, measures or resources, and merge the results into maps keyed by
 * budget file and item id. They add to the maps they are given without clearing them, so passing a
 * filled map again makes its sums grow. Task amounts and single measure costs are computed
 * directly, without the maps. Relations whose bill item can't be found are skipped.
 */
#include "NoModelBills.h"

#include "BillResources.h"
#include "MeasureCosts.h"
#include "QuantitySources.h"

#include <ElementQtyCalculator.h>
#include <PXMRestDay.h>
#include <QSet>
#include <QVTTable.h>

using namespace QuantitySources;

namespace {
// In this form text order equals date order, so the quoted bounds in the date filter compare
// correctly even as text.
const QString kDay = QStringLiteral("yyyy-MM-dd");

// Returns an empty list, not a null one, when the table or task is missing, so callers can loop
// over the result unchecked.
QVTRecordList relationsOf(const QVTRecord &task)
{
    const QVTTable rel = mainTable(QStringLiteral("no_model_bill"));
    if (rel.isNull() || task.isNull())
        return QVTRecordList::create();
    return rel.createRecordList(QStringLiteral("schedule_id = %1").arg(QString::number(task.id64())));
}

QVTRecord billOf(const QVTRecord &relation)
{
    const QVTTable bqitem = consultTable(QStringLiteral("bqitem"));
    if (bqitem.isNull() || relation.isNull())
        return QVTRecord();
    const quint64 id = relation.asUInt64(QStringLiteral("bqitem_id"));
    // An id of 0 means no bill item and is not looked up.
    return id ? bqitem.findByID64(id) : QVTRecord();
}

QVTRecordList tasksInRange(const QDate &from, const QDate &to)
{
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    if (schedule.isNull())
        return QVTRecordList::create();
    return schedule.createRecordList(taskDateOverlapFilter(from, to));
}

// Yields a single measure_bill row, so the measure costs in this namespace's callers count at most
// one measure per bill item, whereas measureCost in MeasureCosts goes through all rows.
QVTRecord firstMeasureRow(quint64 billId)
{
    const QVTTable measureBill = consultTable(QStringLiteral("measure_bill"));
    if (measureBill.isNull())
        return QVTRecord();
    return measureBill.locate(QStringLiteral("bill_id"), QVariant::fromValue(billId));
}

// The relation's quantity over the bill's norm items and their resources.
void addBillResources(NoModelResourceMap &resources, const QVTRecord &bill, double q)
{
    const QVTTable budgetUsage = consultTable(QStringLiteral("budget_usage"));
    const QVTTable resource = consultTable(QStringLiteral("resource"));
    const QVTTable mixture = consultTable(QStringLiteral("resource_mixture_ratio"));
    // The mixture table is not required: without it each resource is simply treated as having no
    // components.
    if (budgetUsage.isNull() || resource.isNull())
        return;
    for (const QVTRecord &norm : bill.detailRecords(QStringLiteral("norm_item"), QStringLiteral("~bqitem_id"))) {
        // Usage factors multiply down the chain. With q 10, a norm usage of 2 and a budget usage
        // of 0.5, the resource gets 10; a mixture ratio of 0.3 then gives its component 3.
        const double u = norm.asFloat(QStringLiteral("usage")) * q;
        for (const QVTRecord &b : budgetUsage.createRecordList(idFilter(QStringLiteral("norm_item_id"), norm.id64()))) {
            const quint64 rid = b.asUInt64(QStringLiteral("resource_id"));
            const QVTRecord r = resource.findByID64(rid);
            if (r.isNull())
                continue;
            const QVTRecordList ratios =
                mixture.isNull() ? QVTRecordList::create() : mixture.createRecordList(idFilter(QStringLiteral("resource_id"), rid));
            // The loop below handles the resource and its direct components in one body. While c
            // equals k, x is the resource itself; after that c is the index of the ratio row x
            // came from, running from k-1 down to 0. With two ratios the passes are c = 2, 1, 0;
            // with none there is just the pass c = 0.
            const int k = ratios.count();
            int c = k;
            QVTRecord x = r;
            while (true) {
                NoModelResourceEntry &p = resources[x.asUInt64(QStringLiteral("budget_file_id"))][x.id64()];
                // A zero id marks an entry that the map lookup has just created. The parent, bill
                // item, norm item and price are taken from this first use and stay, even when
                // other norm items add to the same resource later.
                if (p.resourceId == 0) {
                    p.resourceId = x.id64();
                    // 0 for a resource that a norm item uses directly, otherwise the resource
                    // whose mixture contains it.
                    p.parentId = c == k ? 0 : rid;
                    p.billId = bill.id64();
                    p.normItemId = norm.id64();
                    p.hasRatio = c == k && k > 0;
                    p.code = x.asString(QStringLiteral("code"));
                    p.resType = x.asString(QStringLiteral("res_type"));
                    p.costType = x.asInteger(QStringLiteral("type"));
                    p.name = x.asString(QStringLiteral("name"));
                    p.specification = x.asString(QStringLiteral("specification"));
                    p.unit = x.asString(QStringLiteral("unit"));
                    p.marketPrice = x.asFloat(QStringLiteral("market_price"));
                }
                const double bu = b.asFloat(QStringLiteral("usage"));
                // ratios.at(c) may only be read when c is below k; on the first pass c is one past
                // the last index.
                p.quantity += c == k ? bu * u : bu * u * ratios.at(c).asFloat(QStringLiteral("usage"));
                // Recomputed from the running quantity, not added up, so that it matches the total
                // after each step.
                p.amount = p.marketPrice * p.quantity;
                if (c == 0)
                    break;
                --c;
                x = resource.findByID64(ratios.at(c).asUInt64(QStringLiteral("mixture_resource_id")));
                if (x.isNull())
                    break;
            }
        }
    }
}

// path holds the ids from the starting resource down to the current one, not everything visited.
// If A contains B and C, and both contain D, the list becomes B, D, C, D. If B contains A again,
// that link is skipped and the list is just B.
void collectComponents(const QVTRecord &resource, QVTRecordList &out, QSet<quint64> &path)
{
    const QVTTable resources = resource.table();
    const QVTTable mixture = consultTable(QStringLiteral("resource_mixture_ratio"));
    if (mixture.isNull() || resources.isNull())
        return;
    path.insert(resource.id64());
    for (const QVTRecord &ratio : mixture.createRecordList(idFilter(QStringLiteral("resource_id"), resource.id64()))) {
        const QVTRecord component = resources.findByID64(ratio.asUInt64(QStringLiteral("mixture_resource_id")));
        if (component.isNull() || path.contains(component.id64()))
            continue;
        out.add(component);
        collectComponents(component, out, path);
    }
    // Taking the id off again lets the same resource appear under another branch; leaving it in
    // would drop such repeats.
    path.remove(resource.id64());
}
} // namespace

// A date pair matches in three cases: it starts inside the range, it ends inside it, or it spans
// the whole of it. The first two compare with "less than the day after to", so that a value with a
// time of day still counts on the last day: if to is the 10th, the bound is the 11th and 15:00 on
// the 10th matches.
QString taskDateOverlapFilter(const QDate &from, const QDate &to)
{
    const QString s = from.toString(kDay);
    const QString e1 = to.addDays(1).toString(kDay);
    const QString e = to.toString(kDay);
    auto pair = [&](const char *start, const char *end) {
        return QStringLiteral("((%1 >= \"%3\") and (%1 < \"%4\")) or ((%2 >= \"%3\") and (%2 < \"%4\")) or "
                              "((%1 <= \"%3\") and (%2 >= \"%5\"))")
            .arg(QLatin1String(start), QLatin1String(end), s, e1, e);
    };
    return QStringLiteral("(%1) or (%2)").arg(pair("start_date_plan", "end_date_plan"), pair("start_date_real", "end_date_real"));
}

double quantityShareInRange(int mode, const QDate &from, const QDate &to, double quantity, const QVTRecord &task,
                            int planOrActual)
{
    // This check comes first, so mode 2 also returns 0 for invalid dates or a null task, although
    // it uses neither to compute its result.
    if ((mode != 1 && mode != 2) || !from.isValid() || !to.isValid() || task.isNull())
        return 0.0;
    if (mode == 2)
        return quantity;
    PXMRestDay calendar;
    calendar.loadFromTable(mainTable(QStringLiteral("schedule_calendar")));
    const bool plan = planOrActual == 1;
    // The first ten characters are the date part, so a stored time of day does not make the ISO
    // parse fail.
    const QDate start = QDate::fromString(task.asString(plan ? QStringLiteral("start_date_plan") : QStringLiteral("start_date_real")).left(10), Qt::ISODate);
    const QDate end = QDate::fromString(task.asString(plan ? QStringLiteral("end_date_plan") : QStringLiteral("end_date_real")).left(10), Qt::ISODate);
    if (!start.isValid() && !end.isValid())
        return 0.0;
    // a task with only one valid date gets no share: it has no working span
    if (!start.isValid() || !end.isValid())
        return 0.0;
    const int n = calendar.workDayCount(start, end);
    // A task lying entirely on rest days has no working days to spread the quantity over, and the
    // division below would be by zero.
    if (n == 0)
        return 0.0;
    // Counts the days that lie in both the range and the task and are not rest days. If the task
    // runs Monday to Friday with n = 5 and the range covers Wednesday to Sunday, count is 3 and a
    // quantity of 100 yields 60.
    int count = 0;
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (!calendar.isRestDay(d) && d >= start && d <= end)
            ++count;
    return double(count) / n * quantity;
}

void collectNoModelBillQuantities(NoModelBillMap &bills, NoModelNormMap &norms, const QDate &from, const QDate &to,
                                  int planOrActual)
{
    // These three record what this call has seen, for the parent pass at the end: the norm items
    // collected, the parent of each, and the budget file needed to find its entry again.
    QSet<quint64> collected;
    QHash<quint64, quint64> parents;
    QHash<quint64, quint64> fileOfNorm;
    for (const QVTRecord &task : tasksInRange(from, to)) {
        for (const QVTRecord &relation : relationsOf(task)) {
            // The filter accepts a task on either its plan or its actual dates, while the share
            // uses just the pair chosen by planOrActual. The share can therefore be 0, and the
            // bill item still gets an entry.
            const double share =
                quantityShareInRange(1, from, to, relation.asFloat(QStringLiteral("current_quantity")), task, planOrActual);
            const QVTRecord bill = billOf(relation);
            if (bill.isNull())
                continue;
            NoModelBillEntry &e = bills[bill.asUInt64(QStringLiteral("budget_file_id"))][bill.id64()];
            if (e.bqItemId == 0) {
                e.bqItemSumId = e.bqItemId = bill.id64();
                e.code = bill.asString(QStringLiteral("code"));
                e.wbs = bill.asString(QStringLiteral("wbs"));
                e.name = bill.asString(QStringLiteral("name"));
                e.feature = bill.asString(QStringLiteral("feature"));
                e.unit = bill.asString(QStringLiteral("unit"));
                e.type = bill.asString(QStringLiteral("type"));
                e.quantity = bill.asFloat(QStringLiteral("quantity"));
                e.price = bill.asFloat(QStringLiteral("price"));
                e.modelQuantity = share;
                e.total = e.price * share;
            } else {
                // Several relations may lead to the same bill item, so shares accumulate here
                // while the text fields keep their first values.
                e.modelQuantity += share;
                e.total += bill.asFloat(QStringLiteral("price")) * share;
            }
            for (const QVTRecord &n : bill.detailRecords(QStringLiteral("norm_item"), QStringLiteral("~bqitem_id"))) {
                const quint64 fileId = n.asUInt64(QStringLiteral("budget_file_id"));
                NoModelNormEntry &f = norms[fileId][n.id64()];
                const bool hasParent = !n.dataIsNull(QStringLiteral("pid")) && n.asUInt64(QStringLiteral("pid")) != 0;
                f.normItemQuantitySumId = n.id64();
                f.normItemQuantitySumPid = hasParent ? n.asUInt64(QStringLiteral("pid")) : 0;
                f.bqItemId = n.asUInt64(QStringLiteral("bqitem_id"));
                f.bqItemSumId = e.bqItemSumId;
                f.code = n.asString(QStringLiteral("code"));
                f.name = n.asString(QStringLiteral("name"));
                f.unit = n.asString(QStringLiteral("unit"));
                f.usage = n.asFloat(QStringLiteral("usage"));
                f.quantity = n.asFloat(QStringLiteral("quantity"));
                f.price = n.asFloat(QStringLiteral("price"));
                // A child norm item's usage is relative to its parent, so the two multiply: 0.5
                // under a parent of 2 gives a factor of 1. Only the direct parent is considered.
                double factor = f.usage;
                if (hasParent) {
                    const QVTRecord parent = n.table().findByID64(f.normItemQuantitySumPid);
                    factor *= parent.asFloat(QStringLiteral("usage"));
                }
                // Assigned, not added, because e.modelQuantity is already the running sum for the
                // bill item. With shares of 4 and then 6 and a factor of 2, the norm item gets 8
                // and then 20; adding would give 28.
                f.modelQuantity = e.modelQuantity * factor;
                f.total = f.modelQuantity * f.price;
                f.noModelFlag = true;
                collected.insert(n.id64());
                parents.insert(n.id64(), f.normItemQuantitySumPid);
                fileOfNorm.insert(n.id64(), fileId);
            }
        }
    }
    // Clears parent links to norm items that were not collected, so that those children become top
    // level entries. This has to wait until the loops are done, since a parent may be collected
    // after its child.
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        NoModelNormEntry &f = norms[fileOfNorm.value(it.key())][it.key()];
        f.normItemQuantitySumPid = it.value() != 0 && collected.contains(it.value()) ? it.value() : 0;
    }
}

void collectNoModelMeasureCosts(NoModelMeasureMap &measures, const QDate &from, const QDate &to)
{
    const QVTTable bqitem = consultTable(QStringLiteral("bqitem"));
    if (bqitem.isNull())
        return;
    for (const QVTRecord &task : tasksInRange(from, to)) {
        for (const QVTRecord &relation : relationsOf(task)) {
            const quint64 billId = relation.asUInt64(QStringLiteral("bqitem_id"));
            const QVTRecord row = firstMeasureRow(billId);
            if (row.isNull())
                continue;
            const QVTRecord measure = bqitem.findByID64(row.asUInt64(QStringLiteral("measure_id")));
            const QVTRecord bill = billId ? bqitem.findByID64(billId) : QVTRecord();
            if (measure.isNull() || bill.isNull())
                continue;
            // Comes before billUnitRates reads the rates for this relation.
            refreshBillUnitRates(billId);
            // The full current_quantity counts here; the date range only selects the tasks and no
            // working day share is applied.
            const double q = relation.asFloat(QStringLiteral("current_quantity"));
            MeasureCostEntry &m = measures[measure.asUInt64(QStringLiteral("budget_file_id"))][measure.id64()];
            if (m.measureId == 0) {
                m.measureId = measure.id64();
                m.code = measure.asString(QStringLiteral("code"));
                m.wbs = measure.asString(QStringLiteral("wbs"));
                m.name = measure.asString(QStringLiteral("name"));
                m.feature = measure.asString(QStringLiteral("feature"));
                m.type = measure.asString(QStringLiteral("type"));
                m.calcExpr = measure.asString(QStringLiteral("calc_expr"));
                m.remark = measure.asString(QStringLiteral("remark"));
                m.unit = measure.asString(QStringLiteral("unit"));
            }
            double rates[6];
            billUnitRates(bill, rates);
            m.labour += rates[0] * q;
            m.material += rates[1] * q;
            m.machine += rates[2] * q;
            m.equipment += rates[3] * q;
            m.primaryMaterial += rates[4] * q;
            m.workDays += rates[5] * q;
        }
    }
    // Formulas run once over the finished sums, so no cost is set before every relation has been
    // added. evaluateMeasureEntries does the same work but takes a map with string inner keys,
    // which this one is not.
    ElementQtyCalculator calculator;
    for (auto file = measures.begin(); file != measures.end(); ++file) {
        for (auto m = file->begin(); m != file->end(); ++m) {
            calculator.clearVariables();
            const double values[6] = {m->labour,    m->material,        m->machine,
                                      m->equipment, m->primaryMaterial, m->workDays};
            setMeasureVariables(calculator, values);
            // The converted formula replaces the stored one; going through the rule again in a
            // later call leaves it unchanged.
            m->calcExpr = applyPercentRule(m->calcExpr);
            calculator.setExpression(m->calcExpr);
            m->cost = calculator.evaluate();
        }
    }
}

// With a labour rate of 10, a current_quantity of 3 and the formula "RGF*5%", RGF is 30 and the
// cost 1.5. A relation without a bill item or measure costs 0.
double noModelMeasureCost(const QVTRecord &relation)
{
    if (relation.isNull())
        return 0.0;
    const QVTRecord bill = billOf(relation);
    if (bill.isNull())
        return 0.0;
    const QVTRecord row = firstMeasureRow(bill.id64());
    const QVTTable bqitem = consultTable(QStringLiteral("bqitem"));
    const QVTRecord measure = row.isNull() ? QVTRecord() : bqitem.findByID64(row.asUInt64(QStringLiteral("measure_id")));
    if (measure.isNull())
        return 0.0;
    const double q = relation.asFloat(QStringLiteral("current_quantity"));
    const QString expression = measure.asString(QStringLiteral("calc_expr"));
    refreshBillUnitRates(bill.id64());
    double values[6];
    billUnitRates(bill, values);
    static const char *const names[6] = {"RGF", "CLF", "JXF", "SBF", "ZCF", "GR"};
    // Variables whose name does not occur in the formula are set to 0 and not left out, because
    // the calculator is shared within the thread and would otherwise keep the value of an earlier
    // evaluation.
    for (int i = 0; i < 6; ++i)
        values[i] = expression.contains(QLatin1String(names[i])) ? values[i] * q : 0.0;
    ElementQtyCalculator &calculator = measureCalculator();
    setMeasureVariables(calculator, values);
    calculator.setExpression(applyPercentRule(expression));
    return calculator.evaluate();
}

// Sums price times quantity plus the measure cost over the task's relations, using whole
// quantities regardless of dates. A price of 20, a quantity of 3 and a measure cost of 1.5 add
// 61.5.
double noModelTaskAmount(const QVTRecord &task)
{
    if (!hasNoModelBills(task))
        return 0.0;
    double sum = 0.0;
    for (const QVTRecord &relation : relationsOf(task)) {
        const QVTRecord bill = billOf(relation);
        if (bill.isNull())
            continue;
        sum += bill.asFloat(QStringLiteral("price")) * relation.asFloat(QStringLiteral("current_quantity")) +
               noModelMeasureCost(relation);
    }
    return sum;
}

bool hasNoModelBills(const QVTRecord &task)
{
    // Relations are found by record id alone, so a record from another table could match the rows
    // of an unrelated task with the same id. The table name check rules that out.
    if (task.isNull() || task.table().isNull() || task.table().name().compare(QLatin1String("schedule"), Qt::CaseInsensitive) != 0)
        return false;
    return !relationsOf(task).isEmpty();
}

void collectNoModelBillResources(NoModelResourceMap &resources, const QVTRecord &bill)
{
    if (bill.isNull() || bill.table().isNull() || bill.table().name().compare(QLatin1String("bqitem"), Qt::CaseInsensitive) != 0)
        return;
    const QVTTable rel = mainTable(QStringLiteral("no_model_bill"));
    if (rel.isNull())
        return;
    // Only the located relation supplies the quantity; collectAllNoModelBillResources is the one
    // that counts every relation.
    const QVTRecord first = rel.locate(QStringLiteral("bqitem_id"), QVariant::fromValue(bill.id64()));
    if (first.isNull())
        return;
    addBillResources(resources, bill, first.asFloat(QStringLiteral("current_quantity")));
}

void collectAllNoModelBillResources(NoModelResourceMap &resources)
{
    const QVTTable rel = mainTable(QStringLiteral("no_model_bill"));
    if (rel.isNull())
        return;
    for (int i = 0; i < rel.recordCount(); ++i) {
        const QVTRecord relation = rel.records(i);
        const QVTRecord bill = billOf(relation);
        // Two relations to the same bill item both add to the same resource entries, so their
        // quantities sum up.
        if (!bill.isNull())
            addBillResources(resources, bill, relation.asFloat(QStringLiteral("current_quantity")));
    }
}

QVTRecordList tasksWithNoModelBills()
{
    QVTRecordList out = QVTRecordList::create();
    const QVTTable rel = mainTable(QStringLiteral("no_model_bill"));
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    if (rel.isNull() || schedule.isNull())
        return out;
    for (int i = 0; i < rel.recordCount(); ++i) {
        const quint64 id = rel.records(i).asUInt64(QStringLiteral("schedule_id"));
        // Relations with a zero or unknown schedule_id add no task; the list follows the order of
        // the relation table.
        const QVTRecord task = id ? schedule.findByID64(id) : QVTRecord();
        if (!task.isNull())
            out.add(task);
    }
    return out;
}

QVTRecordList noModelBillTasks()
{
    return tasksWithNoModelBills();
}

void collectMixtureComponents(const QVTRecord &resource, QVTRecordList &out)
{
    if (resource.isNull())
        return;
    // Starts empty for each call. The resource itself never ends up in out, since it stays on the
    // path until the walk is over.
    QSet<quint64> path;
    collectComponents(resource, out, path);
}
