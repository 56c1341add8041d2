/*
 * Builds the summary rows by querying one of two tables, chosen by resType, and then reading that
 * table a second time. The grouped query keeps one value per folded row, so a hash over the source
 * rows supplies the value of the other side. Running totals are kept per resource key in row
 * order, which is why the rows are sorted before the loop that sums them.
 */
#include "ResourceSummaryList.h"

#include <QHash>
#include <QPair>
#include <QVTRecord.h>

namespace curves {

ResourceSummaryKind resourceSummaryKind(int resType)
{
    if (resType == 1)
        return {QStringLiteral("ScheduleEDOResSummary"), QStringLiteral("EDOResSummary.KQZ"), QStringLiteral("EDO;Order"),
                QStringLiteral("EDO")};
    return {QStringLiteral("ScheduleBQDimensionSummary"), QStringLiteral("BQResSummary.KQZ"),
            QStringLiteral("DimensionID;Order"), QStringLiteral("DimensionID")};
}

QVTTable resourceSummaryRows(QVTModel model, int resType)
{
    const ResourceSummaryKind kind = resourceSummaryKind(resType);
    // NodeType is selected but not grouped by, so plan and real rows that agree in the grouped
    // columns fold into one. Its Value goes into both PValue and RValue, and the loop below
    // replaces one of them.
    const QString sql =
        resType == 1
            ? QStringLiteral("select NodeText, EDO, Unit, NodeType, Order, Value as PValue, 0.000 as PTotalValue, "
                             "Value as RValue, 0.000 as RTotalValue, 0.000 as Amount, 0.000 as TotalAmount "
                             "from ScheduleEDOResSummary group by Order, NodeText, EDO, Unit")
            : QStringLiteral("select DimensionID, Dimension, NodeText, Order, Unit, NodeType, Value as PValue, "
                             "0.000 as PTotalValue, Value as RValue, 0.000 as RTotalValue, 0.000 as Amount, "
                             "0.000 as TotalAmount from ScheduleBQDimensionSummary "
                             "group by NodeText, DimensionID, Unit, Order");
    QVTTable rows = model.executeSQL(sql);
    rows.sort(QStringLiteral("Order"));

    // Value of each (NodeText, key, Unit, NodeType) of the source table.
    const auto keyOf = [&kind](const QVTRecord &r, int nodeType) {
        return r.asString(QStringLiteral("NodeText")) + QChar(0x1f) + r.asString(kind.keyField) + QChar(0x1f) +
               r.asString(QStringLiteral("Unit")) + QChar(0x1f) + QString::number(nodeType);
    };
    const QVTTable source = model.tableByName(kind.sourceTable);
    QHash<QString, double> values;
    for (int i = 0; i < source.recordCount(); ++i) {
        const QVTRecord r = source.records(i);
        const QString key = keyOf(r, r.asInteger(QStringLiteral("NodeType")));
        // The first row of a key wins; later duplicates are ignored, not added.
        if (!values.contains(key))
            values.insert(key, r.asFloat(QStringLiteral("Value")));
    }

    QHash<QString, QPair<double, double>> totals;
    for (int i = 0; i < rows.recordCount(); ++i) {
        QVTRecord r = rows.records(i);
        // A row that came out as plan (1) keeps PValue and looks up the real side; any other keeps
        // RValue and looks up the plan.
        if (r.asInteger(QStringLiteral("NodeType")) == 1)
            r.setAsFloat(QStringLiteral("RValue"), values.value(keyOf(r, 2), 0.0));
        else
            r.setAsFloat(QStringLiteral("PValue"), values.value(keyOf(r, 1), 0.0));
        // For one resource, rows of plan 10, real 12 and then plan 5, real 4 give totals 10, 12
        // and then 15, 16, so TotalAmount goes from 2 to 1.
        QPair<double, double> &total = totals[r.asString(kind.keyField)];
        const double plan = r.asFloat(QStringLiteral("PValue")), real = r.asFloat(QStringLiteral("RValue"));
        total.first += plan;
        total.second += real;
        r.setAsFloat(QStringLiteral("PTotalValue"), total.first);
        r.setAsFloat(QStringLiteral("RTotalValue"), total.second);
        r.setAsFloat(QStringLiteral("Amount"), double(float(real - plan)));
        r.setAsFloat(QStringLiteral("TotalAmount"), double(float(total.second - total.first)));
    }
    return rows;
}

} // namespace curves
