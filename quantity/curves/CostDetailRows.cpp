#include "CostDetailRows.h"

#include "CurvePeriods.h"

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

namespace {

struct FieldDef
{
    int kind;
    const char *name;
    int dataType;
};

QVTModel createModel(QVTTable *data, std::initializer_list<FieldDef> fields, bool tree)
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(0);
    model.add(model.New(QStringLiteral("DB")));
    QVTDatabase db = model.databases(0);
    QVTTables tables = db.tables();
    QVTTable t = tables.New(qtkNormal);
    t.setName(QStringLiteral("data"));
    for (const FieldDef &field : fields) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(field.kind);
        f.setFieldName(QString::fromLatin1(field.name));
        f.setDataType(field.dataType);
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

} // namespace

QVTModel createDetailModel(QVTTable *data)
{
    return createModel(data,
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
    return createModel(data,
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

QString billItemName(const QVTRecord &billItem)
{
    return QStringLiteral("%5:%1,%6:%2%7:%3,%8:%4")
        .arg(billItem.asString(QStringLiteral("description")), billItem.asString(QStringLiteral("code")),
             QString::number(billItem.asFloat(QStringLiteral("amount"))),
             QString::number(billItem.asFloat(QStringLiteral("quantity"))), QStringLiteral("名称"),
             QStringLiteral("编码"), QStringLiteral("合价"), QStringLiteral("工程量"));
}

double billScale(double budgetQuantity, double billQuantity)
{
    if (billQuantity == 0.0)
        return 0.0;
    const double scale = budgetQuantity / billQuantity;
    return std::isfinite(scale) ? scale : 0.0;
}

void spreadDetailAmount(DetailContext &context, const QDate &start, const QDate &end, const QString &column)
{
    if (!start.isValid() || !end.isValid())
        return;
    if (context.computeMode != 1) {
        addDetailAmount(context, detailPeriodLabel(start, context.dateType), context.amount, column);
        return;
    }
    if (start > end)
        return;
    const double share = context.amount / double(start.daysTo(end) + 1);
    for (QDate d = start; d <= end; d = d.addDays(1))
        if (d >= context.low && d <= context.high)
            addDetailAmount(context, detailPeriodLabel(d, context.dateType), share, column);
}

void addDetailAmount(DetailContext &context, const QString &label, double amount, const QString &column)
{
    QVTRecord period = context.periodRows->value(label);
    if (!period) {
        period = context.table.newRecord();
        period.setAsString(QStringLiteral("Name"), label);
        context.periodRows->insert(label, period);
        context.newRows->add(period);
    }
    const quint64 sourceId = context.relation.asUInt64(QStringLiteral("bqitem_source_id"));
    const QString billKey = label + QString::number(sourceId);
    QVTRecord bill = context.billRows->value(billKey);
    if (!bill) {
        bill = context.table.newRecord();
        bill.setAsUInt64(QStringLiteral("parentId"), period.id64());
        bill.setAsString(QStringLiteral("Name"), billItemName(context.billItem));
        context.billRows->insert(billKey, bill);
        context.newRows->add(bill);
    }
    const QString elementKey =
        QStringLiteral("%1-%2-%3").arg(QString::number(context.edo->id()), QString::number(sourceId), label);
    QVTRecord element = context.elementRows->value(elementKey);
    if (element) {
        element.setAsFloat(column, element.asFloat(column) + amount);
        return;
    }
    element = context.table.newRecord();
    element.setAsUInt64(QStringLiteral("parentId"), bill.id64());
    element.setAsString(QStringLiteral("Name"), context.prefix + context.edo->name());
    element.setAsUInt64(QStringLiteral("EdoId"), context.edo->ID());
    element.setAsUInt64(QStringLiteral("OriEdoId"), originElementId(context.edo));
    const double budget = context.relation.asFloat(QStringLiteral("bqquantity"));
    element.setAsFloat(QStringLiteral("BudgetQuantity"), budget);
    const bool rebar = context.position >= context.edoRelationCount;
    element.setAsFloat(rebar ? QStringLiteral("BarQuantity") : QStringLiteral("ModelQuantity"),
                       context.relation.asFloat(QStringLiteral("quantity_value")));
    element.setAsFloat(QStringLiteral("Scale"), billScale(budget, context.billItem.asFloat(QStringLiteral("quantity"))));
    element.setAsFloat(QStringLiteral("SliceScale"), double(context.edo->getPercent()));
    element.setAsFloat(column, amount);
    context.elementRows->insert(elementKey, element);
    context.newRows->add(element);
}

namespace {

QVTRecord masterOf(const QVTRecord &record, const QString &field, const QString &table)
{
    if (record.dataIsNull(field))
        return QVTRecord();
    const QVTTable source = record.table();
    QVTTable master = source.database().tables().find(table);
    if (master.isNull())
        return QVTRecord();
    return master.findByID64(record.asUInt64(field));
}

} // namespace

void fillDetailRows(QVTTable table, const DetailInput &input)
{
    QMap<QString, QVTRecord> periodRows, billRows;
    QVTRecordList newRows = QVTRecordList::create();
    for (int t = 0; t < input.tasks.count(); ++t) {
        const QVTRecord task = input.tasks.at(t);
        const TaskDates dates = taskDates(task);
        if (!dates.hasPlan() && !dates.hasReal())
            continue;
        const auto found = input.taskElements->constFind(task.id64());
        if (found == input.taskElements->constEnd())
            continue;
        QHash<QString, QVTRecord> elementRows;
        for (const ElementCostEntry &entry : *found) {
            QVector<QVTRecord> relations;
            for (const QVTRecord &r : entry.edoRelations)
                relations.append(r);
            const int edoCount = relations.size();
            for (const QVTRecord &r : entry.barRelations)
                relations.append(r);
            for (int i = 0; i < relations.size(); ++i) {
                const QVTRecord &relation = relations.at(i);
                const QVTRecord source = masterOf(relation, QStringLiteral("bqitem_source_id"), QStringLiteral("bqitem_source"));
                if (!source)
                    continue;
                const QVTRecord bill = masterOf(source, QStringLiteral("bqitem_id"), QStringLiteral("bqitem"));
                if (!bill)
                    continue;
                DetailContext c;
                c.computeMode = input.computeMode;
                c.dateType = input.dateType;
                c.amount = relation.asFloat(QStringLiteral("bq_amount")) * double(entry.edo->getPercent());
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
                c.edoRelationCount = edoCount;
                spreadDetailAmount(c, dates.planStart, dates.planEnd, QStringLiteral("PlanCost"));
                spreadDetailAmount(c, dates.realStart, dates.realEnd, QStringLiteral("RealCost"));
            }
        }
    }
    table.append(newRows);
    rollUpDetail(table);
}

void rollUpDetail(QVTTable table)
{
    // Children by parent id, in table order.
    QHash<quint64, QVector<QVTRecord>> children;
    QVector<QVTRecord> periods;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        if (r.dataIsNull(QStringLiteral("parentId")) || r.asUInt64(QStringLiteral("parentId")) == 0)
            periods.append(r);
        else
            children[r.asUInt64(QStringLiteral("parentId"))].append(r);
    }
    static const char *summed[] = {"PlanCost", "RealCost", "BudgetQuantity", "Scale"};
    for (QVTRecord period : periods) {
        // Model and rebar quantities of a period: each element once over
        // all its bill item rows.
        QSet<quint64> periodElements;
        double periodModel = 0.0, periodBar = 0.0;
        for (QVTRecord bill : children.value(period.id64())) {
            QSet<quint64> seen;
            for (const QVTRecord &element : children.value(bill.id64())) {
                for (const char *f : summed) {
                    const QString name = QString::fromLatin1(f);
                    bill.setAsFloat(name, bill.asFloat(name) + element.asFloat(name));
                }
                const quint64 origin = element.asUInt64(QStringLiteral("OriEdoId"));
                const double model = element.asFloat(QStringLiteral("ModelQuantity"));
                const double bar = element.asFloat(QStringLiteral("BarQuantity"));
                if (!seen.contains(origin)) {
                    seen.insert(origin);
                    bill.setAsFloat(QStringLiteral("ModelQuantity"), bill.asFloat(QStringLiteral("ModelQuantity")) + model);
                    bill.setAsFloat(QStringLiteral("BarQuantity"), bill.asFloat(QStringLiteral("BarQuantity")) + bar);
                }
                if (!periodElements.contains(origin)) {
                    periodElements.insert(origin);
                    periodModel += model;
                    periodBar += bar;
                }
            }
            for (const char *f : summed) {
                const QString name = QString::fromLatin1(f);
                period.setAsFloat(name, period.asFloat(name) + bill.asFloat(name));
            }
        }
        period.setAsFloat(QStringLiteral("ModelQuantity"), periodModel);
        period.setAsFloat(QStringLiteral("BarQuantity"), periodBar);
    }
}

} // namespace curves
