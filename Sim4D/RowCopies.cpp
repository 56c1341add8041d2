#include "RowCopies.h"

#include "MirelProject.h"

#include <IdHelpers.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

namespace Sim4DModule {

namespace {

const QString kOrderNo = QStringLiteral("order_no");
const QString kParentId = QStringLiteral("parent_id");

// A new record of the table with the values of the source's fields of the
// same name and a fresh key. A project's tables draw new keys from newId64
// already (their id hook): that key is kept, no second one is drawn.
QVTRecord newRowLike(const QVTTable &table, const QVTRecord &source)
{
    QVTRecord copy = table.newRecord();
    const quint64 fresh = copy.id64();
    const bool drawn = !table.tableSchema().onQueryIDValue().isNull();
    copy.assign(source);
    copy.setID64(drawn ? fresh : GlobalUtils::newId64());
    return copy;
}

} // namespace

QVTRecord cloneRecord(const QVTRecord &source)
{
    if (source.isNull())
        return QVTRecord();
    return newRowLike(source.table(), source);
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
    // The top rows: the key's rows (found through its index) without a parent.
    QVTRecordList tops = QVTRecordList::create();
    for (const QVTRecord &row : table.createRecordList(keyField + QLatin1Char('=') + QVTFilterText::number(sourceId)))
        if (row.dataIsNull(kParentId))
            tops.add(row);
    QList<Pending> work;
    work.append({0, tops});
    // The clones go in with one append, in the order they are made: the
    // source rows and their links are not touched meanwhile.
    QVTRecordList batch = QVTRecordList::create();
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
            batch.add(copy);
            made.append(copy);
            const QVTRecordList children = row.detailRecords(table.name(), QStringLiteral("~") + kParentId);
            if (!children.isEmpty())
                work.append({copy.id64(), children});
        }
    }
    if (!batch.isEmpty())
        table.append(batch);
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
        QVTRecord copy = newRowLike(table, row);
        copy.setAsUInt64(QStringLiteral("simulate_display_plan_id"), planId);
        table.append(copy);
        made.append(copy);
    }
    return made;
}

} // namespace Sim4DModule
