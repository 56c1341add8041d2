#pragma once
// The own-engine source of the resource curve: the dated budget and model
// resource quantities of the toolkit's model summed per month, ISO week or
// day into the summary tables, with running totals, and the series drawn
// from them. Headless.
#include <QColor>
#include <QDate>
#include <QPair>
#include <QString>
#include <QVTModel.h>
#include <QVector>

namespace curves {

// The two materials of the model resources, in drawing order.
extern const char *const kConcreteMaterial; // "混凝土", m3 as stored
extern const char *const kRebarMaterial;    // "钢筋", kg stored, t summed

// 1 when the bill items are keyed by "ht_bqitem_id", else 2.
int resourceBudgetType();

// The period text of the day in the resource summaries: "2024年3月", the
// calendar year with the ISO week "2019年1周", the day as the table engine
// writes a date.
QString resourcePeriodText(const QDate &day, int dateType);

// ScheduleInfoID of the calculated rows with a date after from and up to to.
QString calculatedRowsStatement(const QDate &from, const QDate &to);
// The plan and the real statement of the date type joined by UNION ALL;
// empty for another date type. model: ScheduleEDORes by EDO and Unit, else
// ScheduleBQRes by DimensionID.
QString resourcePeriodStatement(bool model, int dateType, const QDate &from, const QDate &to);
// The budget summary rolled up to the top-level dimensions.
QString dimensionRollUpStatement();

// Zero rows for every taking part dimension of every calculated row, then
// ScheduleBQResSummary (with running totals) and ScheduleBQDimensionSummary.
void rebuildBudgetResourceSummary(QVTModel model, const QDate &from, const QDate &to, int dateType, int budgetType);
// Zero rows per calculated row and material, then ScheduleEDOResSummary
// (rebar in t).
void rebuildModelResourceSummary(QVTModel model, const QDate &from, const QDate &to, int dateType);

struct ResourceSeries
{
    QString key; // "<id or material>_<1 plan | 2 real>"
    QString name;
    QColor color;
    bool plan = true;
    QVector<QPair<QString, double>> points;
};
// One plan and one real series per visible top-level dimension that has
// rows of that kind; a period of one kind without the other adds a gap
// point (0 for current values, else the carried total).
QVector<ResourceSeries> budgetResourceSeries(QVTModel model, int quantityType);
// The series of the two materials; writes the running totals first.
QVector<ResourceSeries> modelResourceSeries(QVTModel model, int quantityType);

} // namespace curves
