#pragma once
// The summary list of the resource curve's own-engine summaries: plan and
// real rows of one period and resource folded into one row with running
// totals and differences per resource. Headless.
#include <QString>
#include <QVTModel.h>
#include <QVTTable.h>

namespace curves {

// resType 1: model resources (ScheduleEDOResSummary, keyed by EDO); else
// budget resources (ScheduleBQDimensionSummary, keyed by DimensionID).
struct ResourceSummaryKind
{
    QString sourceTable, gridFile, sortKeys, keyField;
};
ResourceSummaryKind resourceSummaryKind(int resType);

// The folded rows sorted by Order, with PValue/RValue from the plan (1)
// and real (2) rows (0 when a side is missing), PTotalValue/RTotalValue
// running per resource, Amount and TotalAmount real minus plan.
QVTTable resourceSummaryRows(QVTModel model, int resType);

} // namespace curves
