#include "BillScopeLookups.h"

#include "QuantitySources.h"

#include <QVTTable.h>

using namespace QuantitySources;

QString billItemKeyFieldName()
{
    return QStringLiteral("ht_bqitem_id");
}

QVTRecordList elementBillScopeRows(EDOID edoId)
{
    const QVTTable table = consultTable(QStringLiteral("bill_scope_edo"));
    if (table.isNull())
        return QVTRecordList::create();
    return table.createRecordList(
        QStringLiteral("(%1 = %2)and(manual_flag<>3)").arg(QStringLiteral("edo_id"), QString::number(edoId)),
        QVTFilterRecordEvent());
}

QVTRecordList elementBillRelations(EDOID edoId)
{
    QVTRecordList out = QVTRecordList::create();
    const QVTTable relate = consultTable(QStringLiteral("bill_scope_relate"));
    if (relate.isNull())
        return out;
    for (const QVTRecord &row : elementBillScopeRows(edoId)) {
        const QVTRecord scope = linkedRecord(row, QStringLiteral("bill_scope_id"), QStringLiteral("bill_scope"));
        if (scope.isNull())
            continue;
        for (const QVTRecord &r : scope.detailRecords(relate.name(), QStringLiteral("~bill_scope_id")))
            out.add(r);
    }
    return out;
}

QVTRecordList billRelationsOfElement(EDOID edoId)
{
    return elementBillRelations(edoId);
}
