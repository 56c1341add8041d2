/*
 * Creates the in-memory tables for the fund and the concrete and rebar figures, and fills detail
 * trees of period, bill item and element rows. A fill walks tasks, entries and relations, packs a
 * relation into a DetailContext, spreads its amount over periods and lets a booking function find
 * or create the rows. The row maps behind the context are shared across relations, so repeated
 * bookings meet in the same row. New rows are gathered in a list, appended together and then
 * rolled up from the elements to bills and periods. The concrete and rebar summary is a flat table
 * with running totals instead.
 */
#include "CostDetailRows.h"

#include "CurvePeriods.h"

#include <MirelProject.h>

#include <QSet>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <cmath>
#include <functional>

namespace curves {

// Builds a one-table model: the schema is assembled in mode 0, and after the switch to mode 2 the
// table is looked up again by name, so data receives that table and not the one used for the
// schema. The pointer data may be null when the caller wants the model alone.
QVTModel createCurveModel(QVTTable *data, std::initializer_list<CurveField> fields, bool tree)
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(0);
    model.add(model.New(QStringLiteral("DB")));
    QVTDatabase db = model.databases(0);
    QVTTables tables = db.tables();
    QVTTable t = tables.New(qtkNormal);
    t.setName(QStringLiteral("data"));
    for (const CurveField &field : fields) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(field.kind);
        f.setFieldName(QString::fromLatin1(field.name));
        f.setDataType(field.dataType);
        // A negative precision means none is set on the field.
        if (field.precision >= 0)
            f.setPrecision(field.precision);
        // In a tree the foreign key names the same table as its master, so parentId holds the id
        // of another row of "data".
        if (tree && field.kind == qfkForeignKey) {
            QVTForeignKeySchema fk = f.foreignKeySchema();
            fk.setMasterTableName(QStringLiteral("data"));
            fk.setAggregate(true);
            fk.setRelationship(0);
        }
    }
    tables.add(t);
    model.setMode(2);
    if (data)
        *data = db.tables().find(QStringLiteral("data"));
    return model;
}

// The field names here are the ones the booking functions and rollUpDetail address by string;
// renaming one means changing it there too.
QVTModel createDetailModel(QVTTable *data)
{
    return createCurveModel(data,
                       {{qfkPrimaryKey, "id", 15},
                        {qfkForeignKey, "parentId", 15},
                        {qfkData, "Name", 0},
                        {qfkData, "EdoId", 15},
                        {qfkData, "OriEdoId", 15},
                        {qfkData, "BudgetQuantity", 7},
                        {qfkData, "ModelQuantity", 7},
                        {qfkData, "BarQuantity", 7},
                        {qfkData, "Scale", 7},
                        {qfkData, "SliceScale", 7},
                        {qfkData, "PlanCost", 7},
                        {qfkData, "RealCost", 7}},
                       true);
}

QVTModel createSummaryModel(QVTTable *data)
{
    return createCurveModel(data,
                       {{qfkPrimaryKey, "id", 15},
                        {qfkData, "NodeText", 0},
                        {qfkData, "Unit", 10},
                        {qfkData, "PValue", 7},
                        {qfkData, "PTotalValue", 7},
                        {qfkData, "RValue", 7},
                        {qfkData, "RTotalValue", 7},
                        {qfkData, "ValueOffset", 7},
                        {qfkData, "TValueOffset", 7}},
                       false);
}

// Places 1 to 4 take the values and 5 to 8 the labels. The multi-argument arg() fills them in one
// pass, so a "%1" inside a description is left as text and not replaced again.
QString billItemName(const QVTRecord &billItem)
{
    return QStringLiteral("%5:%1,%6:%2%7:%3,%8:%4")
        .arg(billItem.asString(QStringLiteral("description")), billItem.asString(QStringLiteral("code")),
             QString::number(billItem.asFloat(QStringLiteral("amount"))),
             QString::number(billItem.asFloat(QStringLiteral("quantity"))), QStringLiteral("名称"),
             QStringLiteral("编码"), QStringLiteral("合价"), QStringLiteral("工程量"));
}

// The part of the bill quantity that the budget quantity makes up, for example 25 of 100 gives
// 0.25. A zero bill quantity gives 0, and so does a quotient that is not finite, which keeps
// infinities and NaN out of the summed Scale column.
double billScale(double budgetQuantity, double billQuantity)
{
    if (billQuantity == 0.0)
        return 0.0;
    const double scale = budgetQuantity / billQuantity;
    return std::isfinite(scale) ? scale : 0.0;
}

// In a mode other than 1 the whole amount goes to the period of the start date, without a check
// against low..high. In mode 1 it is divided by the full number of days, both ends included, and
// days outside low..high are dropped without enlarging the rest: 100 over the 1st to the 10th with
// a range from the 6th to the 10th books five shares of 10, so 50 in total.
void spreadDetailAmount(DetailContext &context, const QDate &start, const QDate &end, const QString &column,
                        DetailAdd add)
{
    if (!start.isValid() || !end.isValid())
        return;
    if (context.computeMode != 1) {
        add(context, detailPeriodLabel(start, context.dateType), context.amount, column);
        return;
    }
    // Also keeps the divisor below at 1 or more; an end one day before the start would make it 0.
    if (start > end)
        return;
    const double share = context.amount / double(start.daysTo(end) + 1);
    for (QDate d = start; d <= end; d = d.addDays(1))
        if (d >= context.low && d <= context.high)
            add(context, detailPeriodLabel(d, context.dateType), share, column);
}

// Finds or creates the chain from period to bill to element for one label. The parents come first
// because a child stores its parent's id64. The flag created speaks of the element row alone, and
// tells the booking function whether the one-time fields still have to be written.
QVTRecord detailElementRow(DetailContext &context, const QString &label, bool *created)
{
    QVTRecord period = context.periodRows->value(label);
    if (!period) {
        period = context.table.newRecord();
        period.setAsString(QStringLiteral("Name"), label);
        context.periodRows->insert(label, period);
        context.newRows->add(period);
    }
    const quint64 sourceId = context.relation.asUInt64(QStringLiteral("bqitem_source_id"));
    // Keyed by the bqitem_source record and not by the bill item, so two sources of one bill item
    // get separate bill rows within a period.
    const QString billKey = label + QString::number(sourceId);
    QVTRecord bill = context.billRows->value(billKey);
    if (!bill) {
        bill = context.table.newRecord();
        bill.setAsUInt64(QStringLiteral("parentId"), period.id64());
        bill.setAsString(QStringLiteral("Name"), context.billName(context.billItem));
        context.billRows->insert(billKey, bill);
        context.newRows->add(bill);
    }
    const QString elementKey =
        QStringLiteral("%1-%2-%3").arg(QString::number(context.edo->id()), QString::number(sourceId), label);
    QVTRecord element = context.elementRows->value(elementKey);
    *created = !element;
    if (element)
        return element;
    element = context.table.newRecord();
    element.setAsUInt64(QStringLiteral("parentId"), bill.id64());
    element.setAsString(QStringLiteral("Name"), context.prefix + context.edo->name());
    element.setAsUInt64(QStringLiteral("EdoId"), context.edo->ID());
    // EdoId names the piece itself, OriEdoId the element it was cut from; rollUpDetail uses the
    // latter to count the quantities of several pieces once.
    element.setAsUInt64(QStringLiteral("OriEdoId"), originElementId(context.edo));
    element.setAsFloat(QStringLiteral("SliceScale"), double(context.edo->getPercent()));
    context.elementRows->insert(elementKey, element);
    context.newRows->add(element);
    return element;
}

// The first booking of a row writes the relation's quantities and scale, later ones add to the
// cost column alone. In mode 1 a ten-day plan inside one month creates the row on the first day
// and adds nine more shares, while BudgetQuantity stays at its first value instead of growing
// tenfold.
void addDetailAmount(DetailContext &context, const QString &label, double amount, const QString &column)
{
    bool created = false;
    QVTRecord element = detailElementRow(context, label, &created);
    if (!created) {
        element.setAsFloat(column, element.asFloat(column) + amount);
        return;
    }
    const double budget = context.relation.asFloat(QStringLiteral("bqquantity"));
    element.setAsFloat(QStringLiteral("BudgetQuantity"), budget);
    // The walk puts the first list's relations before the second's, so the position alone tells a
    // rebar relation from a model one.
    const bool rebar = context.position >= context.edoRelationCount;
    element.setAsFloat(rebar ? QStringLiteral("BarQuantity") : QStringLiteral("ModelQuantity"),
                       context.relation.asFloat(QStringLiteral("quantity_value")));
    element.setAsFloat(QStringLiteral("Scale"), billScale(budget, context.billItem.asFloat(QStringLiteral("quantity"))));
    element.setAsFloat(column, amount);
}

// Follows a reference field into another table of the record's own database. A null field or an
// absent table gives a null record, which the walk takes as a reason to skip the relation.
QVTRecord masterRecord(const QVTRecord &record, const QString &field, const QString &table)
{
    if (record.dataIsNull(field))
        return QVTRecord();
    const QVTTable source = record.table();
    QVTTable master = source.database().tables().find(table);
    if (master.isNull())
        return QVTRecord();
    return master.findByID64(record.asUInt64(field));
}

// The tables are looked up once and captured by value, so the returned function can be called per
// relation without asking the project again. Floor F1 of building A gives "(A-F1)", a floor
// without a known building "(-F1)", and an unknown floor "(-)".
std::function<QString(quint64)> projectFloorPrefix()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable floors = project->table(QStringLiteral("floor"));
    const QVTTable buildings = project->table(QStringLiteral("building"));
    return [floors, buildings](quint64 floorId) {
        const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
        if (!floor)
            return QStringLiteral("(-)");
        const QVTRecord building =
            buildings.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
        return QStringLiteral("(%1-%2)").arg(building ? building.asString(QStringLiteral("name")) : QString(),
                                             floor.asString(QStringLiteral("name")));
    };
}

namespace {

// The walk shared by both details: per task with a dated side, per entry
// and per relation leading to a bill item, a context ready for spreading;
// book(context, dates, entry) spreads it. The first relations come before
// the second ones in record-id order.
template<typename Entries, typename Relations, typename Book>
void walkDetailRelations(QVTTable table, const QVTRecordList &tasks, const Entries &taskEntries,
                         const DetailInput &input, QVTRecordList &newRows, Relations relationsOf, Book book)
{
    // These two maps last for the whole walk, so different tasks book under the same period and
    // bill rows.
    QMap<QString, QVTRecord> periodRows, billRows;
    for (int t = 0; t < tasks.count(); ++t) {
        const QVTRecord task = tasks.at(t);
        const TaskDates dates = taskDates(task);
        // One complete pair of dates is enough; the side without valid dates is dropped later by
        // spreadDetailAmount.
        if (!dates.hasPlan() && !dates.hasReal())
            continue;
        const auto found = taskEntries.constFind(task.id64());
        if (found == taskEntries.constEnd() || found->isEmpty())
            continue;
        // Fresh for each task: an element that belongs to two tasks gets its own row under each,
        // even in the same period and bill.
        QHash<QString, QVTRecord> elementRows;
        for (const auto &entry : *found) {
            // Both lists go into one vector so that the index marks the kind: with two relations
            // in the first list and three in the second, positions 0 and 1 are model relations and
            // 2 to 4 rebar.
            QVector<QVTRecord> relations;
            const auto &lists = relationsOf(entry);
            for (const QVTRecord &r : lists.first)
                relations.append(r);
            const int firstCount = relations.size();
            for (const QVTRecord &r : lists.second)
                relations.append(r);
            for (int i = 0; i < relations.size(); ++i) {
                const QVTRecord &relation = relations.at(i);
                // The bill item is two steps away, from relation to bqitem_source to bqitem. If
                // either record is absent the relation yields no row and its amount is not booked.
                const QVTRecord source = masterRecord(relation, QStringLiteral("bqitem_source_id"), QStringLiteral("bqitem_source"));
                if (!source)
                    continue;
                const QVTRecord bill = masterRecord(source, QStringLiteral("bqitem_id"), QStringLiteral("bqitem"));
                if (!bill)
                    continue;
                // A new context per relation, but its pointers lead to the shared maps and row
                // list. The amount is not set here; book has to set it before spreading.
                DetailContext c;
                c.computeMode = input.computeMode;
                c.dateType = input.dateType;
                c.low = input.rangeStart;
                c.high = input.rangeEnd;
                c.periodRows = &periodRows;
                c.billRows = &billRows;
                c.elementRows = &elementRows;
                c.newRows = &newRows;
                c.table = table;
                c.relation = relation;
                c.billItem = bill;
                c.edo = entry.edo;
                c.prefix = input.floorPrefix ? input.floorPrefix(entry.edo->floorID()) : QString();
                c.position = i;
                c.edoRelationCount = firstCount;
                book(c, dates, entry);
            }
        }
    }
}

} // namespace

// Expects a table without earlier detail rows, since the roll-up adds to the sums already stored
// in the bill and period rows.
void fillDetailRows(QVTTable table, const DetailInput &input)
{
    QVTRecordList newRows = QVTRecordList::create();
    walkDetailRelations(
        table, input.tasks, *input.taskElements, input, newRows,
        [](const ElementCostEntry &e) { return qMakePair(e.edoRelations, e.barRelations); },
        [](DetailContext &c, const TaskDates &dates, const ElementCostEntry &entry) {
            // The relation's bill amount times the cut ratio: 1000 at a ratio of 0.5 gives 500,
            // and in mode 1 a five-day plan then books 100 a day.
            c.amount = c.relation.asFloat(QStringLiteral("bq_amount")) * double(entry.edo->getPercent());
            spreadDetailAmount(c, dates.planStart, dates.planEnd, QStringLiteral("PlanCost"));
            spreadDetailAmount(c, dates.realStart, dates.realEnd, QStringLiteral("RealCost"));
        });
    // The rows must be in the table before the roll-up, which reads them back from there.
    table.append(newRows);
    rollUpDetail(table, {QStringLiteral("PlanCost"), QStringLiteral("RealCost"), QStringLiteral("BudgetQuantity"),
                         QStringLiteral("Scale")});
}

// Keeps the id, parent, name, element id and SliceScale columns that detailElementRow writes, and
// has four amount columns, plan and real for concrete and for rebar, in place of the two costs.
QVTModel createConcreteRebarDetailModel(QVTTable *data)
{
    return createCurveModel(data,
                            {{qfkPrimaryKey, "id", 15},
                             {qfkForeignKey, "parentId", 15},
                             {qfkData, "Name", 0},
                             {qfkData, "EdoId", 15},
                             {qfkData, "OriEdoId", 15},
                             {qfkData, "ModelQuantity", 7},
                             {qfkData, "BarQuantity", 7},
                             {qfkData, "SliceScale", 7},
                             {qfkData, "PlanConcere", 7},
                             {qfkData, "RealConcere", 7},
                             {qfkData, "PlanBar", 7},
                             {qfkData, "RealBar", 7},
                             {qfkData, "ElementTypeName", 0},
                             {qfkData, "Material", 0},
                             {qfkData, "RelExpr", 0}},
                            true);
}

QString concreteRebarBillName(const QVTRecord &billItem)
{
    return QStringLiteral("%1:%2,%3:%4")
        .arg(QStringLiteral("名称"), billItem.asString(QStringLiteral("description")), QStringLiteral("编码"),
             billItem.asString(QStringLiteral("code")));
}

// The amount is added on each call, but the relation's quantity must not be, as one relation
// reaches a row once per booked day and for both plan and real. Two rebar relations of 10 and 20
// on one row therefore give a BarQuantity of 30 however many days they cover. For concrete the
// quantity of the relation that created the row stands.
void addConcreteRebarAmount(DetailContext &context, const QString &label, double amount, const QString &column)
{
    bool created = false;
    QVTRecord element = detailElementRow(context, label, &created);
    element.setAsFloat(column, element.asFloat(column) + amount);
    const bool rebar = context.position >= context.edoRelationCount;
    const QString quantityField = rebar ? QStringLiteral("BarQuantity") : QStringLiteral("ModelQuantity");
    const double quantity = context.relation.asFloat(QStringLiteral("quantity_value"));
    if (created) {
        element.setAsFloat(quantityField, quantity);
        element.setAsString(QStringLiteral("ElementTypeName"), context.edo->typeName());
        element.setAsString(QStringLiteral("Material"), context.material);
        element.setAsString(QStringLiteral("RelExpr"), context.relation.asString(QStringLiteral("quantity_code")));
    } else if (rebar && context.countedRelations) {
        // Each rebar relation's weight once per element row, however often
        // its plan and real spreadings reach the row.
        const QString key = QStringLiteral("%1-%2").arg(element.id64()).arg(context.relation.id64());
        // The amount has already been added above, so returning here skips nothing but the
        // quantity.
        if (context.countedRelations->contains(key))
            return;
        element.setAsFloat(quantityField, element.asFloat(quantityField) + quantity);
    }
    // Also reached when the row was just created, so the creating relation counts as booked and
    // its next day does not add the quantity again.
    if (context.countedRelations)
        context.countedRelations->insert(QStringLiteral("%1-%2").arg(element.id64()).arg(context.relation.id64()));
}

void fillConcreteRebarDetail(QVTTable table, const QVTRecordList &tasks, const TaskResEntries &entries,
                             const DetailInput &input)
{
    if (tasks.isEmpty())
        return;
    QVTRecordList newRows = QVTRecordList::create();
    // Shared by all contexts of this fill through a pointer, so it has to outlive the walk. Its
    // keys hold the row id, which keeps rows of different tasks and periods apart.
    QSet<QString> counted;
    walkDetailRelations(
        table, tasks, entries, input, newRows,
        [](const ElementResEntry &e) { return qMakePair(e.concreteRelations, e.rebarRelations); },
        [&counted](DetailContext &c, const TaskDates &dates, const ElementResEntry &entry) {
            // The spread amount is reduced by the cut ratio while the quantity column gets the
            // full value: a quantity of 200 at a ratio of 0.25 spreads 50 but shows 200.
            c.amount = c.relation.asFloat(QStringLiteral("quantity_value")) * double(entry.edo->getPercent());
            c.billName = concreteRebarBillName;
            c.material = entry.material;
            c.countedRelations = &counted;
            const bool rebar = c.position >= c.edoRelationCount;
            spreadDetailAmount(c, dates.planStart, dates.planEnd,
                               rebar ? QStringLiteral("PlanBar") : QStringLiteral("PlanConcere"), addConcreteRebarAmount);
            spreadDetailAmount(c, dates.realStart, dates.realEnd,
                               rebar ? QStringLiteral("RealBar") : QStringLiteral("RealConcere"), addConcreteRebarAmount);
        });
    table.append(newRows);
    // ModelQuantity and BarQuantity are left out of the list because the roll-up counts them once
    // per original element; listing them would add them a second time.
    rollUpDetail(table, {QStringLiteral("PlanConcere"), QStringLiteral("RealConcere"), QStringLiteral("PlanBar"),
                         QStringLiteral("RealBar")});
}

QVTModel createConcreteRebarSummaryModel(QVTTable *data)
{
    return createCurveModel(data,
                            {{qfkPrimaryKey, "id", 15},
                             {qfkData, "NodeText", 0},
                             {qfkData, "Res", 10},
                             {qfkData, "Unit", 10},
                             {qfkData, "PValue", 7, 3},
                             {qfkData, "PTotalValue", 7, 3},
                             {qfkData, "RValue", 7, 3},
                             {qfkData, "RTotalValue", 7, 3},
                             {qfkData, "ValueOffset", 7, 3},
                             {qfkData, "TValueOffset", 7, 3}},
                            false);
}

// Writes a rebar and a concrete row per period, each resource with its own running sums. Offsets
// are real minus plan, so a positive value means real is ahead: plans of 10 and 5 against reals of
// 8 and 9 give offsets of -2 and 4 and running offsets of -2 and 2.
void fillConcreteRebarSummary(QVTTable table, PeriodQuantityMap totals)
{
    struct Running
    {
        double plan = 0.0, real = 0.0, offset = 0.0;
    } rebar, concrete;
    QVTRecordList rows = QVTRecordList::create();
    const auto addRow = [&](const QString &key, const QString &res, const QString &unit, double plan, double real,
                            Running &running) {
        running.plan += plan;
        running.real += real;
        running.offset += real - plan;
        QVTRecord r = table.newRecord();
        r.setAsString(QStringLiteral("NodeText"), key);
        r.setAsString(QStringLiteral("Res"), res);
        r.setAsString(QStringLiteral("Unit"), unit);
        r.setAsFloat(QStringLiteral("PValue"), plan);
        r.setAsFloat(QStringLiteral("PTotalValue"), running.plan);
        r.setAsFloat(QStringLiteral("RValue"), real);
        r.setAsFloat(QStringLiteral("RTotalValue"), running.real);
        r.setAsFloat(QStringLiteral("ValueOffset"), real - plan);
        r.setAsFloat(QStringLiteral("TValueOffset"), running.offset);
        rows.add(r);
    };
    // The running totals depend on the order of this loop, so the keys have to be put in order
    // before any row is written.
    for (const QString &key : orderedKeys(totals.keys())) {
        const PeriodQuantities q = totals.value(key);
        addRow(key, QStringLiteral("钢筋"), QStringLiteral("kg"), q.planRebar, q.realRebar, rebar);
        addRow(key, QStringLiteral("混凝土"), QStringLiteral("m3"), q.planConcrete, q.realConcrete, concrete);
    }
    if (rows.isEmpty())
        return;
    table.append(rows);
    // Stable: each resource keeps the time order.
    table.sort(QStringLiteral("Res"));
}

// Sums a three-level tree from the bottom up. The columns in summed are added from all element
// rows to the bill and from there to the period; the model and bar quantities are counted by
// OriEdoId instead.
void rollUpDetail(QVTTable table, const QStringList &summed)
{
    // Children by parent id, in table order.
    QHash<quint64, QVector<QVTRecord>> children;
    QVector<QVTRecord> periods;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        // A null or zero parentId marks a period row; other rows are filed under their parent.
        if (r.dataIsNull(QStringLiteral("parentId")) || r.asUInt64(QStringLiteral("parentId")) == 0)
            periods.append(r);
        else
            children[r.asUInt64(QStringLiteral("parentId"))].append(r);
    }
    // Records are handled by value here, and the sums rely on such a copy writing through to the
    // row in the table.
    for (QVTRecord period : periods) {
        // Model and rebar quantities of a period: each element's first
        // model and first rebar quantity over all its bill item rows (its
        // concrete and rebar relations lie under different bill items).
        QSet<quint64> periodModelElements, periodBarElements;
        double periodModel = 0.0, periodBar = 0.0;
        for (QVTRecord bill : children.value(period.id64())) {
            QSet<quint64> seen;
            for (const QVTRecord &element : children.value(bill.id64())) {
                for (const QString &name : summed)
                    bill.setAsFloat(name, bill.asFloat(name) + element.asFloat(name));
                const quint64 origin = element.asUInt64(QStringLiteral("OriEdoId"));
                const double model = element.asFloat(QStringLiteral("ModelQuantity"));
                const double bar = element.asFloat(QStringLiteral("BarQuantity"));
                // Two pieces of one element, both with a ModelQuantity of 12, add 12 to the bill
                // and not 24, while their costs are both added above.
                if (!seen.contains(origin)) {
                    seen.insert(origin);
                    bill.setAsFloat(QStringLiteral("ModelQuantity"), bill.asFloat(QStringLiteral("ModelQuantity")) + model);
                    bill.setAsFloat(QStringLiteral("BarQuantity"), bill.asFloat(QStringLiteral("BarQuantity")) + bar);
                }
                // The zero test matters: a rebar row with no model quantity must not use up the
                // element's turn. With bar 30 under one bill and model 12 under another, the
                // period gets both 30 and 12, in whichever order the bills come.
                if (model != 0.0 && !periodModelElements.contains(origin)) {
                    periodModelElements.insert(origin);
                    periodModel += model;
                }
                if (bar != 0.0 && !periodBarElements.contains(origin)) {
                    periodBarElements.insert(origin);
                    periodBar += bar;
                }
            }
            // Placed after the element loop, when the bill's own sums are complete.
            for (const QString &name : summed)
                period.setAsFloat(name, period.asFloat(name) + bill.asFloat(name));
        }
        period.setAsFloat(QStringLiteral("ModelQuantity"), periodModel);
        period.setAsFloat(QStringLiteral("BarQuantity"), periodBar);
    }
}

} // namespace curves
