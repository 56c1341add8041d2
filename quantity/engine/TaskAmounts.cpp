/*
 * Prices schedule tasks from the elements linked to them. collectTaskElementShares runs first and
 * fills two containers: the shares of each task and the elements by id. calcTaskAmounts then reads
 * both and writes each task's amount. Both steps apply the same display-plan test, so a task left
 * out of the first is not priced in the second. The concrete test and the date span stand apart
 * from this path.
 */
#include "TaskAmounts.h"

#include "BillScopeLookups.h"
#include "EdoIndex.h"
#include "BillResources.h"
#include "NoModelBills.h"
#include "QuantitySources.h"

#include "EngineProgress.h"
#include <ScheduleQueries.h>

using namespace QuantitySources;

double taskElementShare(const Edo &edo)
{
    return edo.isSlice() ? double(edo.getPercent()) : 1.0;
}

bool hasExcludedDisplayPlan(const QVTRecord &task)
{
    const QString field = QStringLiteral("simulate_display_plan_id");
    if (task.dataIsNull(field))
        return false;
    const QVTRecord plan = linkedRecord(task, field, QStringLiteral("simulate_display_plan"));
    // A plan id whose record is gone counts as not excluded.
    return !plan.isNull() && plan.asInteger(QStringLiteral("plan_type")) == 2;
}

// Not the opposite of hasExcludedDisplayPlan: a task with no plan, or with an id that finds no
// plan record, gets false from both.
static bool takesPartInPricing(const QVTRecord &task)
{
    const QString field = QStringLiteral("simulate_display_plan_id");
    if (task.dataIsNull(field))
        return false;
    const QVTRecord plan = linkedRecord(task, field, QStringLiteral("simulate_display_plan"));
    return !plan.isNull() && plan.asInteger(QStringLiteral("plan_type")) != 2;
}

void collectTaskElementShares(const QVTRecordList &tasks, TaskElementShares &shares, ElementSet &elements)
{
    const QVTTable links = mainTable(QStringLiteral("schedule_edo"));
    if (links.isNull())
        return;
    // Grouping the links once spares a scan of the whole table for each task, and the vectors keep
    // the row order.
    QHash<quint64, QVector<EDOID>> byTask;
    for (int i = 0; i < links.recordCount(); ++i) {
        const QVTRecord r = links.records(i);
        byTask[r.asUInt64(QStringLiteral("schedule_id"))].append(r.asUInt64(QStringLiteral("edo_id")));
    }
    EdoIndex &index = allEdoIndex();
    for (const QVTRecord &task : tasks) {
        if (!takesPartInPricing(task))
            continue;
        for (EDOID id : byTask.value(task.id64())) {
            Edo *edo = index.findEdoById(id);
            // A link to an element the index does not hold adds neither a share nor an element.
            if (!edo)
                continue;
            if (!elements.contains(id))
                elements.insert(id, edo);
            // Stands outside the test above on purpose: an element linked to two tasks is stored
            // once in elements but needs a share for each.
            shares.insert(task.id64(), TaskElementShare{id, taskElementShare(*edo)});
        }
    }
}

void calcTaskAmounts(QVTRecordList tasks, const ElementSet &elements, const BillModelTotals &totals,
                     const TaskElementShares &shares, EngineProgress *progress)
{
    const QStringList keys = GlobalUtils::summableQuantityKeys();
    // scopeRun and billItemRun are not named again; they must stay named locals to live until the
    // loop is done, as a temporary would end at once.
    const BillScopeRun scopeRun(shares.size(), progress);
    const BillItemRun billItemRun;
    RunBillItems bills(totals);
    for (int i = 0; i < tasks.count(); ++i) {
        QVTRecord task = tasks.at(i);
        if (progress)
            progress->step();
        double sum = 0.0;
        if (takesPartInPricing(task)) {
            // Entries with equal keys lie next to each other in a QMultiHash, so the walk ends at
            // the first other key.
            for (auto it = shares.constFind(task.id64()); it != shares.cend() && it.key() == task.id64(); ++it) {
                const Edo *edo = elements.value(it->edoId, nullptr);
                if (!edo)
                    continue;
                sum += elementAmount(edo, it->share, keys, bills);
                // Direct children take the share of the linked parent, not one of their own;
                // deeper levels are not visited.
                for (int k = 0; k < edo->getChildCount(); ++k)
                    if (const Edo *child = edo->getChild(k))
                        sum += elementAmount(child, it->share, keys, bills);
            }
        }
        // Written for unpriced tasks too, with a sum of 0, so an amount from an earlier
        // calculation does not linger.
        task.setAsFloat(QStringLiteral("amount"), sum + noModelTaskAmount(task));
    }
}

bool isConcreteElement(const Edo *edo)
{
    if (!edo)
        return false;
    if (edo->elementTypeID() == 1019 || edo->elementTypeID() == 1021)
        return true;
    const auto it = edo->getProperty().constFind(QStringLiteral("Material"));
    if (it == edo->getProperty().cend())
        return false;
    // Matches anywhere in the text, so "C30混凝土" passes.
    return it->value.contains(QStringLiteral("混凝土")) || it->value.contains(QStringLiteral("砼"));
}

// start and end are also inputs: dates already in them compete with those of the schedule, so pass
// null ones to get the schedule's span alone.
void scheduleDateSpan(QDateTime &start, QDateTime &end)
{
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    for (int i = 0; schedule && i < schedule.recordCount(); ++i) {
        const QVTRecord r = schedule.records(i);
        const auto read = [&](const char *f) { return QDateTime::fromString(r.asString(QLatin1String(f)), Qt::ISODate); };
        // Starts sit at even places and ends at odd ones; the k % 2 test below relies on this
        // order.
        const QDateTime values[] = {read("start_date_plan"), read("end_date_plan"), read("start_date_real"),
                                    read("end_date_real")};
        for (int k = 0; k < 4; ++k) {
            const QDateTime &v = values[k];
            // An empty or unreadable date comes back null and must not take part in the
            // comparisons.
            if (v.isNull())
                continue;
            if (k % 2 == 0) {
                if (start.isNull() || start > v)
                    start = v;
            } else if (end.isNull() || end < v) {
                end = v;
            }
        }
    }
    if (end.isNull())
        end = QDateTime::currentDateTime();
    if (start.isNull())
        start = QDateTime::currentDateTime();
}
