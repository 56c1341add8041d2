#pragma once
// The own-engine fund curve: period summary rows of the dated task amounts
// (ScheduleCostSummary), the other-fee sums (ScheduleOtherFeeSummary), the
// hand-kept capital curve, and the points the chart draws of them.
// Headless: it works on the toolkit's model and plain tables.
#include <QDate>
#include <QString>
#include <QVTModel.h>
#include <QVTTable.h>
#include <QVector>

namespace curves {

struct CurvePoint
{
    QString category;
    double value;
};

// The points of the three curves; a curve not asked for stays empty.
struct CurvePoints
{
    QVector<CurvePoint> plan;
    QVector<CurvePoint> real;
    QVector<CurvePoint> offset;
};

struct CurveChoice
{
    bool plan = true;
    bool real = true;
    bool offset = true;
};

// The period text of the day in ScheduleCostSummary: "2024年3月", its ISO
// week-year and week "2025年1周", "2024-03-04".
QString fundPeriodText(const QDate &day, int dateType);

// Adds the plan, real and real-minus-plan rows of the dated rows after
// from and up to to (inclusive) to ScheduleCostSummary.
void rebuildFundSummary(QVTModel model, int dateType, const QDate &from, const QDate &to);
// Walks the summary rows in period order, writes every row's running
// total and gives the points: running totals (quantityType 1) or period
// values, with a point at the other kind's periods for plan and real.
CurvePoints walkFundSummary(QVTModel model, int quantityType, const CurveChoice &choice);
// One row per period: NodeText, Unit, PValue, RValue, PTotalValue,
// RTotalValue, ValueOffset, TValueOffset, Order, sorted by Order.
QVTTable fundSummaryList(QVTModel model);

// Adds the plan and real sums per fee name of the fees after from and up
// to to to ScheduleOtherFeeSummary.
void rebuildOtherFeeSummary(QVTModel model, const QDate &from, const QDate &to);
// Bars of the fee sums in Order order (no offset bars).
CurvePoints otherFeeBars(QVTModel model, const CurveChoice &choice);

// The capital curve of the rows dated from..to (both inclusive), in 万元;
// false (and no points) when either date is invalid.
bool capitalCurvePoints(const QVTTable &capital, const QDate &from, const QDate &to, int quantityType,
                        const CurveChoice &choice, CurvePoints &points);

} // namespace curves
