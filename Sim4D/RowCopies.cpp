#include "RowCopies.h"

#include "MirelProject.h"

#include <IdHelpers.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

namespace Sim4DModule {

namespace {

const QString kOrderNo = QStringLiteral("order_no");
const QString kParentId = QStringLiteral("parent_id");

} // namespace

QVTRecord cloneRecord(const QVTRecord &source)
{
    if (source.isNull())
        return QVTRecord();
    QVTRecord copy = source.table().newRecord();
    copy.assign(source);
    copy.setID64(GlobalUtils::newId64());
    return copy;
}

QList<QVTRecord> copyRowsByKey(QVTTable table, const QString &keyField, quint64 sourceId, quint64 targetId)
{
    QList<QVTRecord> made;
    if (table.isNull())
        return made;
    const QVTRecordList rows = table.createRecordList(keyField + QLatin1Char('=') + QVTFilterText::number(sourceId));
    QVTRecordList batch = QVTRecordList::create();
    for (const QVTRecord &row : rows) {
        QVTRecord copy = cloneRecord(row);
        copy.setAsUInt64(keyField, targetId);
        batch.add(copy);
        made.append(copy);
    }
    if (!batch.isEmpty())
        table.append(batch);
    return made;
}

QList<QVTRecord> copyTreeRowsByKey(QVTTable table, const QString &keyField, quint64 sourceId, quint64 targetId)
{
    QList<QVTRecord> made;
    if (table.isNull())
        return made;
    const bool hasOrder = !table.tableSchema().fieldSchemas().find(kOrderNo).isNull();
    struct Pending
    {
        quint64 parent; // 0: top rows
        QVTRecordList rows;
    };
    // Every clone takes the next number after the table's largest; only
    // these clones are added meanwhile, so the largest is counted here.
    int lastOrder = hasOrder ? table.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() : 0;
    QList<Pending> work;
    work.append({0, table.createRecordList(QStringLiteral("(%1 = %2 ) and isNull(parent_id )")
                                               .arg(keyField, QVTFilterText::number(sourceId)))});
    for (int w = 0; w < work.size(); ++w) {
        const Pending pending = work.at(w);
        for (const QVTRecord &row : pending.rows) {
            QVTRecord copy = cloneRecord(row);
            if (hasOrder)
                copy.setAsInteger(kOrderNo, ++lastOrder);
            if (pending.parent)
                copy.setAsUInt64(kParentId, pending.parent);
            else
                copy.setDataIsNull(kParentId, true);
            copy.setAsUInt64(keyField, targetId);
            table.append(copy);
            made.append(copy);
            const QVTRecordList children = row.detailRecords(table.name(), QStringLiteral("~") + kParentId);
            if (!children.isEmpty())
                work.append({copy.id64(), children});
        }
    }
    return made;
}

int nextOrderNo(const QVTTable &table)
{
    return table.isNull() ? 1 : table.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1;
}

QList<QVTRecord> copyDefaultRows(QVTTable table, int planType, quint64 planId)
{
    QList<QVTRecord> made;
    if (table.isNull())
        return made;
    const QVTTable defaults = MirelProject::instance()->table(table.name() + QStringLiteral("_default"));
    if (defaults.isNull())
        return made;
    const QVTRecordList rows = defaults.createRecordList(QStringLiteral("%1 = %2").arg(QStringLiteral("plan_type")).arg(planType));
    for (const QVTRecord &row : rows) {
        QVTRecord copy = table.newRecord();
        copy.assign(row); // the fields of the same name
        copy.setID64(GlobalUtils::newId64());
        copy.setAsUInt64(QStringLiteral("simulate_display_plan_id"), planId);
        table.append(copy);
        made.append(copy);
    }
    return made;
}

} // namespace Sim4DModule
