/*
 * Gathers the resources a set of tasks can reach and turns the picked ones into curve rows.
 * collectResourceChoices follows element links, bill items, norm items and usages down to
 * resources, and fills the table laid out by createResourceChoiceTable. resourceSearch condenses a
 * text and a type into a filter that accepts then applies row by row. The curve functions work on
 * the dimension table, where a row without DimensionPID is a curve and a row with one is its
 * member; colours are kept there as plain integers.
 */
#include "ResourceChoices.h"

#include <BillScopeLookups.h>
#include <EngineProgress.h>
#include <FlatIdMap.h>
#include <NoModelBills.h>
#include <QuantitySources.h>
#include <ResourceDimensions.h>

#include <QColor>
#include <QVT.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTModelPersistent.h>
#include <QHash>
#include <QVector>

#include <cstdlib>

namespace curves {

QVTTable createResourceChoiceTable()
{
    // Both branches must yield the field names collectResourceChoices writes, so a new column
    // belongs in the JSON layout and in the select alike.
    const QVTTable resources = QuantitySources::consultTable(QStringLiteral("resource"));
    if (resources.isNull()) {
        QVTModel own = qvtEngine().createModel(false);
        QVTModelPersistent(own).loadFromData(
            R"({"qvt":1,"mode":2,"databases":[{"name":"DB","tables":[{"name":"resource","fields":[{"name":"ID","kind":0},
            {"name":"code"},{"name":"type","dataType":2},{"name":"name"},{"name":"specification"},{"name":"unit"},
            {"name":"market_price","dataType":7},{"name":"Selected","dataType":1}]}]}]})");
        return own.findTable(QStringLiteral("DB"), QStringLiteral("resource"));
    }
    // The false condition takes over the columns but no rows.
    return resources.model().executeSQL(QStringLiteral("select code, \t\t\t\t\t\t\ttype, \t\t\t\t\t\t\tname, \t\t\t\t\t\t\t"
                                             "specification, \t\t\t\t\t\t\tunit, \t\t\t\t\t\t\tmarket_price, "
                                             "\t\t\t\t\t\t\tfalse as Selected \t\t\t\t\t\t\tFrom resource "
                                             "\t\t\t\t\t\t\twhere false"),
                              true);
}

void collectResourceChoices(const QVTRecordList &tasks, QVTTable choices, EngineProgress *progress)
{
    // Cleared ahead of the early returns, so a missing table or tasks without bills leave an empty
    // list, not the previous one.
    choices.clear();
    if (progress)
        progress->start(QStringLiteral("正在计算..."), tasks.count() + 2);
    using QuantitySources::consultTable;
    using QuantitySources::mainTable;
    const QVTTable links = mainTable(QStringLiteral("schedule_edo"));
    const QVTTable schedule = mainTable(QStringLiteral("schedule"));
    const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
    const QString keyField = billItemKeyFieldName();
    const QVTTable billTable = QuantitySources::linkedTable(relate, keyField, QStringLiteral("bqitem"));
    if (links.isNull() || billTable.isNull())
        return;
    // Each table of the chain is grouped once by its link, so no step waits
    // on an index built inside a lookup.
    RowGroups linksOfTask;
    linksOfTask.build(links, QStringLiteral("schedule_id"), progress, QStringLiteral("edo_id"));
    // about the tasks' share of the element links
    const qint64 taskCount = schedule.isNull() ? 0 : schedule.recordCount();
    // Scales all links by the share of tasks chosen: 100000 links and 10 of 200 tasks give 5000.
    // The product is formed in 64 bits, as it can exceed an int, and an empty schedule gives 0
    // instead of a division by zero.
    const BillScopeRun scopeRun(int(taskCount > 0 ? qint64(links.recordCount()) * tasks.count() / taskCount : 0),
                                progress);

    // The set spans all tasks, so a bill reached from two tasks enters the list once.
    QSet<quint64> billIds;
    QVector<QVTRecord> bills; // in the order met
    int sinceStep = 0;
    const auto pulse = [&] {
        // The counter is shared by the loops below; one pulse goes out per 256 items.
        if (progress && ++sinceStep >= 256) {
            sinceStep = 0;
            progress->pulse();
        }
    };
    for (const QVTRecord &task : tasks) {
        if (progress)
            progress->step();
        linksOfTask.eachValue(task.id64(), [&](int, quint64 edo) {
            for (const quint64 id : elementBillIds(EDOID(edo))) {
                pulse();
                if (id == 0 || billIds.contains(id))
                    continue;
                billIds.insert(id); // found or not, looked up once
                const QVTRecord bill = billTable.findByID64(id);
                if (!bill.isNull())
                    bills.append(bill);
            }
        });
    }
    if (bills.isEmpty())
        return;
    if (progress)
        progress->step();
    const QVTTable norms = consultTable(QStringLiteral("norm_item"));
    const QVTTable usages = consultTable(QStringLiteral("budget_usage"));
    const QVTTable resources = consultTable(QStringLiteral("resource"));
    RowGroups normsOfBill, usagesOfNorm;
    // The column is resolved once for the whole build; -1 stands for a missing table or field and
    // leaves the choices empty.
    const int normBillColumn = norms.isNull() ? -1 : norms.tableSchema().fieldSchemas().indexOf(QStringLiteral("bqitem_id"));
    if (normBillColumn >= 0)
        normsOfBill.build(
            norms.recordCount(),
            [&](int i, quint64 *id) {
                // The returned value is the group, the bill item id; the id written out is the
                // norm's own, which eachValue hands back later.
                const QVTRecord norm = norms.records(i);
                *id = norm.id64();
                return norm.asUInt64(normBillColumn);
            },
            progress);
    // The order matters: usages are grouped only when norms can be reached from bills and there
    // are resources to find.
    const bool chained = normBillColumn >= 0 && !resources.isNull()
                         && usagesOfNorm.build(usages, QStringLiteral("norm_item_id"), progress,
                                               QStringLiteral("resource_id"));
    // A resource met again adds nothing: it and its components are listed
    // after its first meeting.
    QSet<quint64> resourceIds;
    QVTRecordList candidates = QVTRecordList::create();
    for (const QVTRecord &bill : qAsConst(bills)) {
        if (!chained)
            break;
        normsOfBill.eachValue(bill.id64(), [&](int, quint64 norm) {
            usagesOfNorm.eachValue(norm, [&](int, quint64 id) {
                pulse();
                if (id == 0 || resourceIds.contains(id))
                    return;
                const QVTRecord resource = resources.findByID64(id);
                if (resource.isNull())
                    return;
                resourceIds.insert(id);
                candidates.add(resource);
                // Component ids do not enter resourceIds, so a component can also arrive as a
                // resource of its own; the key check below drops the repeat.
                collectMixtureComponents(resource, candidates);
            });
        });
    }
    if (progress)
        progress->step();
    QSet<QString> seen;
    QVTRecordList rows = QVTRecordList::create();
    for (const QVTRecord &resource : candidates) {
        pulse();
        const QString key = resourceDimensionKey(resource);
        // The first resource with a key wins, which keeps the order of meeting.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QVTRecord r = choices.newRecord();
        for (const char *f : {"code", "type", "name", "specification", "unit", "market_price"})
            r.setAsVariant(QLatin1String(f), resource.asVariant(QLatin1String(f)));
        r.setAsBoolean(QStringLiteral("Selected"), false);
        rows.add(r);
    }
    choices.appendFrom(rows);
}

// Rows pass by code, not by their own text: if two rows share a code and only one name holds the
// text, both are shown.
bool ResourceSearch::accepts(const QVTRecord &row) const
{
    if (nothing)
        return false;
    if (!allCodes && !codes.contains(row.asString(QStringLiteral("code"))))
        return false;
    return type == 0 || row.asInteger(QStringLiteral("type")) == type;
}

ResourceSearch resourceSearch(const QVTTable &choices, const QString &text, int typeData)
{
    ResourceSearch s;
    const QString key = text.trimmed();
    for (int i = 0; i < choices.recordCount(); ++i) {
        const QVTRecord r = choices.records(i);
        const QString code = r.asString(QStringLiteral("code"));
        if (code.contains(key) || r.asString(QStringLiteral("name")).contains(key)
            || r.asString(QStringLiteral("specification")).contains(key))
            s.codes.insert(code);
    }
    // An empty text never counts as a miss, even when the table has no rows.
    s.nothing = !key.isEmpty() && s.codes.isEmpty();
    // An empty text lists every code, so the code part keeps every row.
    s.allCodes = key.isEmpty();
    // A type outside 1 to 8, such as 9 or -1, becomes 0, which accepts reads as no type limit.
    s.type = typeData >= 1 && typeData <= 8 ? typeData : 0;
    return s;
}

QVTRecordList curveRows(const QVTTable &dimensions, int budgetType)
{
    return dimensions.createRecordList(QStringLiteral("(DimensionPID is null) and (BudgetType = %1)").arg(budgetType));
}

// Comparing in the loop lets a name contain quotes, which would end the string early inside a
// filter. The first match in table order wins.
QVTRecord curveRowNamed(const QVTTable &dimensions, const QString &name, int budgetType)
{
    for (const QVTRecord &r : curveRows(dimensions, budgetType))
        if (r.asString(QStringLiteral("Name")) == name)
            return r;
    return QVTRecord();
}

int randomCurveColor()
{
    // The remainder stops at 239, so pure white cannot come out. The sequence follows the
    // std::srand seed.
    const QColor c = QColor::fromRgb(std::rand() % 240, std::rand() % 240, std::rand() % 240, 255);
    return QVariant(c.rgba()).toInt();
}

// The loop ends only when draw returns an unused value, so a custom draw must be able to produce
// one.
int uniqueCurveColor(const QVTTable &dimensions, int candidate, const std::function<int()> &draw)
{
    while (!dimensions.locate(QStringLiteral("Color"), candidate).isNull())
        candidate = draw();
    return candidate;
}

// Writes each member with its curve's budget type, which takesPart checks when the summary is
// rebuilt. Choosing the same resource twice gives two members, as nothing is compared here.
void addCurveMembers(QVTTable dimensions, qint64 curveId, const QVTRecordList &chosen, int budgetType)
{
    for (const QVTRecord &res : chosen) {
        QVTRecord r = dimensions.newRecord();
        r.setAsInt64(QStringLiteral("DimensionPID"), curveId);
        r.setAsVariant(QStringLiteral("Code"), res.asVariant(QStringLiteral("code")));
        r.setAsVariant(QStringLiteral("Type"), res.asVariant(QStringLiteral("type")));
        r.setAsVariant(QStringLiteral("Name"), res.asVariant(QStringLiteral("name")));
        r.setAsVariant(QStringLiteral("Spec"), res.asVariant(QStringLiteral("specification")));
        r.setAsVariant(QStringLiteral("Unit"), res.asVariant(QStringLiteral("unit")));
        r.setAsVariant(QStringLiteral("MarketPrice"), res.asVariant(QStringLiteral("market_price")));
        r.setAsInteger(QStringLiteral("BudgetType"), budgetType);
        dimensions.append(r);
    }
}

QColor storedCurveColor(int stored)
{
    // The cast restores the bit pattern of negative integers: -1 becomes 0xFFFFFFFF, white.
    // fromRgb then ignores the alpha byte, so values stored with alpha 0 show as opaque too.
    return QColor::fromRgb(QRgb(quint32(stored)));
}

int editedCurveColor(const QVariant &edited)
{
    QColor c = edited.type() == QVariant::Color ? edited.value<QColor>() : QColor(edited.toString());
    // Numbers are tried last, since their text names no colour: 255 becomes 0x0000FF, blue.
    // Strings are kept out of this step.
    if (!c.isValid() && edited.canConvert<int>() && edited.type() != QVariant::String)
        c = QColor::fromRgba(QRgb(quint32(edited.toInt())));
    // With alpha 0 the stored value stays between 0 and 0xFFFFFF; red becomes 16711680.
    c.setAlpha(0);
    return QVariant(c.rgba()).toInt();
}

} // namespace curves
