/*
 * Credits the quantities of bills tied to tasks through no_model_bill to the Dimension rows of
 * their resources, and offers those resources as choices. Both sides meet in a text key: the index
 * groups member rows by it, and a resource is looked up with the same text built from its own
 * fields. A task's bills lead over norm items and usages to resources and mixture components,
 * whose quantities are summed into one ScheduleBQRes_All row per task and member. The index must
 * be built before quantities are credited, and the row cache must be cleared when that table is
 * emptied or replaced.
 */
#include "ResourceDimensions.h"

#include "PXMScheduleChartCalcToolkit.h"

#include <KRVException.h>
#include <NoModelBills.h>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QuantitySources.h>

#include <QSet>

using namespace QuantitySources;

namespace {

int fieldIndex(const QVTTable &table, const QString &name)
{
    return table.tableSchema().fieldSchemas().indexOf(name);
}

} // namespace

// The values go in through a single arg call, so a name that itself contains "%2" stays as it is;
// chained calls would replace it. Code C1, type 2, name Sand, no spec, unit t and price 85.5 give
// "[C1][2][Sand][][t][85.5]".
QString dimensionKey(const QString &code, int type, const QString &name, const QString &spec, const QString &unit,
                     double price)
{
    return QStringLiteral("[%0][%1][%2][%3][%4][%5]")
        .arg(code, QString::number(type), name, spec, unit, qvt::floatToText(price));
}

// Reads the capitalised fields of Dimension, while resourceDimensionKey reads the same six values
// under other names. Both must pass them in the same order, or no resource finds its members.
QString memberDimensionKey(const QVTRecord &m)
{
    return dimensionKey(m.asString(QStringLiteral("Code")), m.asInteger(QStringLiteral("Type")),
                        m.asString(QStringLiteral("Name")), m.asString(QStringLiteral("Spec")),
                        m.asString(QStringLiteral("Unit")), m.asFloat(QStringLiteral("MarketPrice")));
}

QString resourceDimensionKey(const QVTRecord &r)
{
    return dimensionKey(r.asString(QStringLiteral("code")), r.asInteger(QStringLiteral("type")),
                        r.asString(QStringLiteral("name")), r.asString(QStringLiteral("specification")),
                        r.asString(QStringLiteral("unit")), r.asFloat(QStringLiteral("market_price")));
}

void PXMScheduleChartCalcToolkit::buildDimensionIndex()
{
    m_dimensionIndex.clear();
    m_billCredits.clear(); // they hold lists of the index
    const QVTTable dims = table(QStringLiteral("Dimension"));
    for (int i = 0; i < dims.recordCount(); ++i) {
        const QVTRecord r = dims.records(i);
        // Hidden rows and rows with a null or zero DimensionPID stay out of the index, so no
        // resource lookup returns them.
        if (!r.asBoolean(QStringLiteral("Visible")) || r.dataIsNull(QStringLiteral("DimensionPID")) ||
            r.asUInt64(QStringLiteral("DimensionPID")) == 0)
            continue;
        // operator[] puts a null list under a new key, which is then replaced through the
        // reference. Several member rows may share a key, and each of them is credited later.
        QVTRecordList &list = m_dimensionIndex[memberDimensionKey(r)];
        if (list.isNull())
            list = QVTRecordList::create();
        list.add(r);
    }
}

QVTRecordList PXMScheduleChartCalcToolkit::dimensionsOfResource(const QVTRecord &resource) const
{
    return dimensionsOfNoModelResource(resource, m_dimensionIndex);
}

QVTRecordList dimensionsOfNoModelResource(const QVTRecord &resource, const DimensionIndex &index)
{
    if (resource.isNull())
        return QVTRecordList();
    return index.value(resourceDimensionKey(resource));
}

void appendNoModelBillResourceChoices(QVTTable choiceTable)
{
    if (choiceTable.isNull())
        return;
    const QVTTable bills = mainTable(QStringLiteral("no_model_bill"));
    const QVTTable bqitems = consultTable(QStringLiteral("bqitem"));
    if (bills.isNull() || bqitems.isNull())
        return;
    QVTRecordList listed = QVTRecordList::create();
    for (int i = 0; i < bills.recordCount(); ++i) {
        const QVTRecord bill = bqitems.findByID64(bills.records(i).asUInt64(QStringLiteral("bqitem_id")));
        if (bill.isNull())
            continue;
        for (const QVTRecord &norm : bill.detailRecords(QStringLiteral("norm_item"), QStringLiteral("~bqitem_id")))
            for (const QVTRecord &use : norm.detailRecords(QStringLiteral("budget_usage"), QStringLiteral("~norm_item_id"))) {
                const QVTRecord res = linkedRecord(use, QStringLiteral("resource_id"), QStringLiteral("resource"));
                if (res.isNull())
                    continue;
                listed.add(res);
                collectMixtureComponents(res, listed);
            }
    }
    if (listed.isEmpty())
        return;
    // Duplicates are dropped by the full key, while the table is asked by code alone. New rows
    // wait in a list until the loop ends, so code C1 at prices 10 and 12 gives two rows in one
    // call, and a later call adds neither.
    QSet<QString> seen;
    QVTRecordList rows = QVTRecordList::create();
    for (const QVTRecord &res : listed) {
        const QString key = resourceDimensionKey(res);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!choiceTable.locate(QStringLiteral("code"), res.asVariant(QStringLiteral("code"))).isNull())
            continue;
        QVTRecord r = choiceTable.newRecord();
        for (const char *f : {"code", "type", "name", "specification", "unit", "market_price"})
            r.setAsVariant(QLatin1String(f), res.asVariant(QLatin1String(f)));
        r.setAsBoolean(QStringLiteral("Selected"), false);
        rows.add(r);
    }
    choiceTable.appendFrom(rows);
}

void addNoModelDimensionQuantity(const QVTRecord &member, quint64 taskId, double quantity, QVTModel model,
                                 TaskDimensionRows &rows)
{
    // Tested before byTask[taskId] is reached, which would create an empty entry for the task.
    // Negative quantities are dropped as well.
    if (quantity <= 0.0000001 || member.isNull())
        return;
    addMemberQuantity(member.id64(), member.asFloat(QStringLiteral("Factor")), taskId, quantity, model, rows,
                      rows.byTask[taskId]);
}

// Keeps one row per task and member: the first quantity appends it, later ones add to it. With
// factor 0.001, quantities 500 and 300 leave 0.5 and then 0.8. ofTask must be the hash of taskId,
// as the task is not compared again.
void addMemberQuantity(quint64 memberId, double factor, quint64 taskId, double quantity, QVTModel model,
                       TaskDimensionRows &rows, QHash<quint64, QVTRecord> &ofTask)
{
    if (quantity <= 0.0000001)
        return;
    // The cache is asked before the model is compared, so it must hold no rows of another model or
    // of a table cleared since.
    const auto found = ofTask.find(memberId);
    if (found != ofTask.end()) {
        // its member and task are written already
        QVTRecord &row = found.value();
        if (rows.quantityColumn >= 0)
            row.setAsFloat(rows.quantityColumn, row.asFloat(rows.quantityColumn) + factor * quantity);
        else
            row.setAsFloat(QStringLiteral("Quantity"), row.asFloat(QStringLiteral("Quantity")) + factor * quantity);
        return;
    }
    // clear() keeps the column numbers but nulls the table, so they are looked up again here at
    // the next new row. If the table is not found, the throw leaves rows.table null and the next
    // new row searches again.
    if (rows.table.isNull() || !(rows.model == model)) {
        rows.model = model;
        rows.table = model.findTable(QStringLiteral("DB"), QStringLiteral("ScheduleBQRes_All"));
        if (rows.table.isNull())
            throw KRVException(QStringLiteral("CostResData has no table \"ScheduleBQRes_All\""));
        rows.dimensionColumn = fieldIndex(rows.table, QStringLiteral("DimensionID"));
        rows.scheduleColumn = fieldIndex(rows.table, QStringLiteral("ScheduleID"));
        rows.quantityColumn = fieldIndex(rows.table, QStringLiteral("Quantity"));
    }
    QVTRecord row = rows.table.newRecord();
    if (rows.dimensionColumn >= 0 && rows.scheduleColumn >= 0 && rows.quantityColumn >= 0) {
        row.setAsUInt64(rows.dimensionColumn, memberId);
        row.setAsString(rows.scheduleColumn, QString::number(taskId));
        row.setAsFloat(rows.quantityColumn, factor * quantity);
    } else {
        row.setAsUInt64(QStringLiteral("DimensionID"), memberId);
        row.setAsString(QStringLiteral("ScheduleID"), QString::number(taskId));
        row.setAsFloat(QStringLiteral("Quantity"), factor * quantity);
    }
    rows.table.append(row);
    // The stored record has to refer to the row just appended, since later sums are written
    // through it.
    ofTask.insert(memberId, row);
}

// Multiplies down the chain: norm usage 0.5 at quantity 100 gives k = 50, a budget usage of 2
// gives base = 100, and a component with ratio 0.3 gets 30. The member's Factor comes last, in
// addMemberQuantity.
void addNoModelBillItemResources(quint64 taskId, const QVTRecord &bill, double currentQuantity,
                                 const DimensionIndex &index, QVTModel model, TaskDimensionRows &rows)
{
    if (bill.isNull())
        return;
    const QVTTable resources = consultTable(QStringLiteral("resource"));
    for (const QVTRecord &norm : bill.detailRecords(QStringLiteral("norm_item"), QStringLiteral("~bqitem_id"))) {
        const double k = norm.asFloat(QStringLiteral("usage")) * currentQuantity;
        for (const QVTRecord &use : norm.detailRecords(QStringLiteral("budget_usage"), QStringLiteral("~norm_item_id"))) {
            const QVTRecord res = linkedRecord(use, QStringLiteral("resource_id"), QStringLiteral("resource"));
            if (res.isNull())
                continue;
            const double base = use.asFloat(QStringLiteral("usage")) * k;
            const QVTRecordList ratios =
                res.detailRecords(QStringLiteral("resource_mixture_ratio"), QStringLiteral("~resource_id"));
            const int n = ratios.count();
            const auto credit = [&](const QVTRecord &r, double q) {
                const QVTRecordList members = dimensionsOfNoModelResource(r, index);
                for (const QVTRecord &m : members)
                    addNoModelDimensionQuantity(m, taskId, q, model, rows);
            };
            if (n == 0) {
                credit(res, base);
                continue;
            }
            // The mixture with base, then its components, the last first.
            QVTRecord current = res;
            for (int i = n;;) {
                // i == n stands for the mixture itself, which has no ratio row; ratios.at(n) would
                // be out of range. Two ratios give the order mixture, component 1, component 0.
                credit(current, i == n ? base : base * ratios.at(i).asFloat(QStringLiteral("usage")));
                if (i == 0)
                    break;
                --i;
                current = resources ? resources.findByID64(ratios.at(i).asUInt64(QStringLiteral("mixture_resource_id")))
                                    : QVTRecord();
                if (current.isNull())
                    break;
            }
        }
    }
}

void addNoModelBillResourcesOfTask(const QVTRecord &task, const DimensionIndex &index, QVTModel model,
                                   TaskDimensionRows &rows)
{
    const QVTTable bills = mainTable(QStringLiteral("no_model_bill"));
    const QVTTable bqitems = consultTable(QStringLiteral("bqitem"));
    if (bills.isNull() || bqitems.isNull() || task.isNull())
        return;
    for (const QVTRecord &r : bills.createRecordList(idFilter(QStringLiteral("schedule_id"), task.id64())))
        addNoModelBillItemResources(task.id64(), bqitems.findByID64(r.asUInt64(QStringLiteral("bqitem_id"))),
                                    r.asFloat(QStringLiteral("current_quantity")), index, model, rows);
}
