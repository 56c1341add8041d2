/*
 * Turns dated plan and real amounts into summary rows and chart points. Task costs pass through
 * ScheduleCostSummary in a fixed order: rebuildFundSummary sums ScheduleInfo per period into
 * Value, walkFundSummary writes TotalValue while collecting the points, and fundSummaryList then
 * reads both fields. NodeType marks a row there as plan (1), real (2) or real minus plan (3).
 * Other fees take two steps, rebuildOtherFeeSummary before otherFeeBars, while capitalCurvePoints
 * reads its table directly and stores nothing.
 */
#include "FundSummary.h"

#include <QHash>
#include <QMap>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>
#include <QVTRecord.h>
#include <QVTTableSchema.h>
#include <QVTView.h>

namespace curves {

namespace {

// Only a label on the summary rows: the amounts are summed as stored, with no conversion.
// capitalCurvePoints is the one place here that scales its values.
const QString kUnit = QStringLiteral("万元");

// The added spaces keep the clauses apart, so callers need no leading or trailing blanks in them.
QString statement(const QString &select, const QString &middle, const QString &group)
{
    return select + QStringLiteral("  ") + middle + QStringLiteral("  ") + group;
}

struct PeriodRow
{
    QString text;
    // Sortable period number, shaped by the date type: 202403 for March 2024, 202410 for week 10
    // of 2024, 20240304 for a day.
    qint64 order;
    double value;
};

// The periods of one half of ScheduleInfo: the rows flagged for the half
// and dated after low and before high, summed per period. Weeks are
// grouped with their month too, so that the days of one calendar year
// in week 1 (January and late December) or in week 52/53 (early January
// and December) never share a group; each group then moves to the ISO
// week-year of its days, and groups of one ISO week share an Order.
QVector<PeriodRow> periodRows(const QVTTable &info, bool plan, int dateType, const QDate &low, const QDate &high)
{
    QVector<PeriodRow> out;
    if (dateType < 1 || dateType > 3 || info.isNull())
        return out;
    // The two halves use the same field names apart from this prefix, so one loop serves both. The
    // positions are looked up once, ahead of the loop over the records.
    const QString p = plan ? QStringLiteral("P") : QStringLiteral("R");
    const QVTFieldSchemas fields = info.tableSchema().fieldSchemas();
    const int has = fields.indexOf(plan ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate"));
    const int date = fields.indexOf(p + QStringLiteral("Date"));
    const int year = fields.indexOf(p + QStringLiteral("Year"));
    const int month = fields.indexOf(p + QStringLiteral("Month"));
    const int week = fields.indexOf(p + QStringLiteral("Week"));
    const int day = fields.indexOf(p + QStringLiteral("Day"));
    const int amount = fields.indexOf(p + QStringLiteral("Amount"));
    const double lowDay = qvt::dateToDayNumber(low), highDay = qvt::dateToDayNumber(high);
    // Group key -> position in out, in the order the groups are met.
    QHash<qint64, int> groups;
    for (int i = 0; i < info.recordCount(); ++i) {
        const QVTRecord r = info.records(i);
        if (!r.asBoolean(has) || r.dataIsNull(date))
            continue;
        const double d = r.asFloat(date);
        // Both bounds are exclusive and the day numbers may carry a time of day. With the caller's
        // high of to + 1, a row at 18:00 on the last day still counts, while one at midnight
        // starting the low day does not.
        if (!(d > lowDay && d < highDay))
            continue;
        const int y = r.asInteger(year), m = r.asInteger(month);
        qint64 key;
        if (dateType == 1)
            key = qint64(y) * 100 + m;
        else if (dateType == 2)
            key = (qint64(y) * 100 + m) * 100 + r.asInteger(week);
        else
            key = qint64(y) * 10000 + m * 100 + r.asInteger(day);
        // A later row of a known group only adds its amount; text and order stay as the group's
        // first row set them.
        auto found = groups.constFind(key);
        if (found != groups.constEnd()) {
            out[*found].value += r.asFloat(amount);
            continue;
        }
        PeriodRow row;
        row.value = r.asFloat(amount);
        if (dateType == 1) {
            row.text = QString::number(y) + QStringLiteral("年") + QString::number(m) + QStringLiteral("月");
            row.order = qint64(y) * 100 + m;
        } else if (dateType == 2) {
            // January days in week 51 or later belong to the previous ISO year, and November or
            // December days in week 1 to the next. 2021-01-01, in week 53, gives Order 202053;
            // 2024-12-30, in week 1, gives 202501.
            const int w = r.asInteger(week);
            int isoYear = y;
            if (w >= 51 && m == 1)
                --isoYear;
            else if (w == 1 && (m == 11 || m == 12))
                ++isoYear;
            row.text = QString::number(isoYear) + QStringLiteral("年") + QString::number(w) + QStringLiteral("周");
            row.order = qint64(isoYear) * 100 + w;
        } else {
            row.text = qvt::dayNumberToDateTime(d).date().toString(QStringLiteral("yyyy-MM-dd"));
            row.order = key;
        }
        // The size is read before the append, so it is the new row's position. Positions stay
        // valid when the vector reallocates, which pointers into it would not.
        groups.insert(key, out.size());
        out.append(row);
    }
    return out;
}

// Summary rows by Order and NodeType, the first of each as a filter finds it.
QHash<QPair<qint64, int>, QVTRecord> indexSummary(const QVTTable &summary)
{
    QHash<QPair<qint64, int>, QVTRecord> index;
    for (int i = 0; i < summary.recordCount(); ++i) {
        const QVTRecord r = summary.records(i);
        const QPair<qint64, int> key(r.asInt64(QStringLiteral("Order")), r.asInteger(QStringLiteral("NodeType")));
        if (!index.contains(key))
            index.insert(key, r);
    }
    return index;
}

} // namespace

// Spells a period the way periodRows does, so a day's text can be matched with NodeText.
// weekNumber supplies the ISO year as well, so 2024-12-30 gives the year 2025 with week 1. A date
// type other than 1 or 2 is treated as a day.
QString fundPeriodText(const QDate &day, int dateType)
{
    if (dateType == 1)
        return QString::number(day.year()) + QStringLiteral("年") + QString::number(day.month()) + QStringLiteral("月");
    if (dateType == 2) {
        int isoYear = 0;
        const int week = day.weekNumber(&isoYear);
        return QString::number(isoYear) + QStringLiteral("年") + QString::number(week) + QStringLiteral("周");
    }
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Plan and real sums are added to the values already in the table, so repeating a call for the
// same dates without emptying it counts them twice. The table must also hold one date type at a
// time, because Orders can coincide: 202403 is both March 2024 and week 3 of 2024.
void rebuildFundSummary(QVTModel model, int dateType, const QDate &from, const QDate &to)
{
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    const QVTTable info = model.tableByName(QStringLiteral("ScheduleInfo"));
    // periodRows excludes its upper bound, so the day after to is passed in order to take in the
    // whole of the last day.
    const QDate high = to.addDays(1);
    QHash<QPair<qint64, int>, QVTRecord> index = indexSummary(summary);
    QMap<qint64, QString> labels;
    QVTRecordList added;
    // Merges period rows into the summary by Order and NodeType. Groups that share a week meet
    // here: 29 January and 1 February 2024 come as two rows of Order 202405, where the first
    // creates the record and the second adds to its Value.
    auto book = [&](const QVector<PeriodRow> &rows, int nodeType) {
        for (const PeriodRow &row : rows) {
            const QPair<qint64, int> key(row.order, nodeType);
            QVTRecord r = index.value(key);
            if (r) {
                r.setAsFloat(QStringLiteral("Value"), r.asFloat(QStringLiteral("Value")) + row.value);
            } else {
                r = summary.newRecord();
                r.setAsString(QStringLiteral("NodeText"), row.text);
                r.setAsFloat(QStringLiteral("Value"), row.value);
                r.setAsInt64(QStringLiteral("Order"), row.order);
                r.setAsString(QStringLiteral("Unit"), kUnit);
                r.setAsInteger(QStringLiteral("NodeType"), nodeType);
                summary.append(r);
                // Indexed at once, so a later group with the same Order finds this record instead
                // of appending a second one.
                index.insert(key, r);
            }
            // The text is taken from the record, so where a row existed already, its wording
            // carries over to the offset row.
            labels.insert(row.order, r.asString(QStringLiteral("NodeText")));
        }
    };
    book(periodRows(info, true, dateType, from, high), 1);
    book(periodRows(info, false, dateType, from, high), 2);
    // Runs after both book calls because it needs the final plan and real values. Only periods
    // touched by this call are visited, and their offset is overwritten, not added to. A missing
    // side counts as 0: plan 100 with real 80 gives -20, plan 100 alone gives -100.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const QPair<qint64, int> key(it.key(), 3);
        QVTRecord r = index.value(key);
        if (!r) {
            r = summary.newRecord();
            r.setAsString(QStringLiteral("NodeText"), it.value());
            r.setAsString(QStringLiteral("Unit"), kUnit);
            r.setAsInt64(QStringLiteral("Order"), it.key());
            r.setAsInteger(QStringLiteral("NodeType"), 3);
            summary.append(r);
            index.insert(key, r);
        }
        const QVTRecord plan = index.value({it.key(), 1});
        const QVTRecord real = index.value({it.key(), 2});
        const double p = plan ? plan.asFloat(QStringLiteral("Value")) : 0.0;
        const double v = real ? real.asFloat(QStringLiteral("Value")) : 0.0;
        r.setAsFloat(QStringLiteral("Value"), v - p);
    }
}

// Suppose plan has 100 in January and 50 in March, and real has 30 in February. As running totals,
// plan gives 100, 100, 150 and real 0, 30, 30; as period values (quantityType 2), plan gives 100,
// 0, 50 and real 0, 30, 0.
CurvePoints walkFundSummary(QVTModel model, int quantityType, const CurveChoice &choice)
{
    CurvePoints out;
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    // Running totals and the detection of a new period both need the rows of one period side by
    // side and the periods in ascending order.
    summary.sort(QStringLiteral("Order"));
    // Indexed by NodeType; slot 0 is unused.
    double totals[4] = {0, 0, 0, 0};
    QString current;
    // Starting as marked keeps the first endPeriod call from adding points for the empty text
    // before the first period.
    bool planMarked = true, realMarked = true;
    // Closes a period by adding a point for a chosen curve that had no row in it: the total so
    // far, or 0 for period values. This keeps plan and real on the same categories.
    auto endPeriod = [&] {
        if (choice.plan && !planMarked)
            out.plan.append({current, quantityType == 2 ? 0.0 : totals[1]});
        if (choice.real && !realMarked)
            out.real.append({current, quantityType == 2 ? 0.0 : totals[2]});
    };
    for (int i = 0; i < summary.recordCount(); ++i) {
        QVTRecord r = summary.records(i);
        const QString text = r.asString(QStringLiteral("NodeText"));
        if (text != current) {
            endPeriod();
            current = text;
            planMarked = realMarked = false;
        }
        const int type = r.asInteger(QStringLiteral("NodeType"));
        // Also keeps the index into totals within its bounds.
        if (type < 1 || type > 3)
            continue;
        const double value = r.asFloat(QStringLiteral("Value"));
        // Totals are kept and stored for every kind, whatever the choice, because fundSummaryList
        // reads TotalValue even for curves that aren't drawn.
        totals[type] += value;
        r.setAsFloat(QStringLiteral("TotalValue"), totals[type]);
        const double shown = quantityType == 1 ? r.asFloat(QStringLiteral("TotalValue")) : value;
        if (type == 1 && choice.plan) {
            out.plan.append({text, shown});
            planMarked = true;
        } else if (type == 2 && choice.real) {
            out.real.append({text, shown});
            realMarked = true;
        } else if (type == 3 && choice.offset) {
            out.offset.append({text, shown});
        }
    }
    // The loop closes a period only when the next one begins, so the last one is closed here.
    endPeriod();
    return out;
}

// Needs the TotalValue fields written by walkFundSummary. The offset rows provide the list, as
// rebuildFundSummary makes one for each period it books; the 0.0 columns are placeholders filled
// in below.
QVTTable fundSummaryList(QVTModel model)
{
    QVTTable list = model.executeSQL(
        QStringLiteral("select NodeText, Unit, 0.0 as PValue, 0.0 as RValue, 0.0 as PTotalValue, 0.0 as RTotalValue,  "
                       "Value as ValueOffset, TotalValue as TValueOffset, Order  From ScheduleCostSummary  where NodeType=3"));
    list.sort(QStringLiteral("Order"));
    const QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    QHash<QPair<QString, int>, QVTRecord> index;
    for (int i = 0; i < summary.recordCount(); ++i) {
        const QVTRecord r = summary.records(i);
        const QPair<QString, int> key(r.asString(QStringLiteral("NodeText")), r.asInteger(QStringLiteral("NodeType")));
        if (!index.contains(key))
            index.insert(key, r);
    }
    // Carried from row to row, so a period without a plan or real row shows the last total beside
    // a period value of 0. This is why the list is sorted before the loop.
    double planTotal = 0.0, realTotal = 0.0;
    for (int i = 0; i < list.recordCount(); ++i) {
        QVTRecord row = list.records(i);
        const QString text = row.asString(QStringLiteral("NodeText"));
        const QVTRecord plan = index.value({text, 1});
        const QVTRecord real = index.value({text, 2});
        if (plan) {
            row.setAsFloat(QStringLiteral("PValue"), plan.asFloat(QStringLiteral("Value")));
            planTotal = plan.asFloat(QStringLiteral("TotalValue"));
        }
        row.setAsFloat(QStringLiteral("PTotalValue"), planTotal);
        if (real) {
            row.setAsFloat(QStringLiteral("RValue"), real.asFloat(QStringLiteral("Value")));
            realTotal = real.asFloat(QStringLiteral("TotalValue"));
        }
        row.setAsFloat(QStringLiteral("RTotalValue"), realTotal);
    }
    return list;
}

// Sums per fee name, not per period, with FeeType 1 and 2 becoming the NodeType of the rows. Both
// date bounds in the query are exclusive, hence the day added to to.
void rebuildOtherFeeSummary(QVTModel model, const QDate &from, const QDate &to)
{
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleOtherFeeSummary"));
    const QString select =
        QStringLiteral("select OtherFeeID, Name as NodeText, Sum(Amount) as value, (Year *10000 + Month*100 +Day) as Order");
    const QString low = from.toString(Qt::ISODate);
    const QString high = to.addDays(1).toString(Qt::ISODate);
    for (int type = 1; type <= 2; ++type) {
        const QString middle =
            QStringLiteral("from ScheduleOtherFee where (FeeType==%1) and (Date>\"%2\")and(Date<\"%3\")").arg(QString::number(type), low, high);
        const QVTTable result = model.executeSQL(statement(select, middle, QStringLiteral("group by NodeText")));
        for (int i = 0; i < result.recordCount(); ++i) {
            const QVTRecord row = result.records(i);
            const QString name = row.asString(QStringLiteral("NodeText"));
            const double value = row.asFloat(QStringLiteral("Value"));
            QVTRecord found;
            for (int j = 0; j < summary.recordCount() && !found; ++j) {
                const QVTRecord s = summary.records(j);
                if (s.asInteger(QStringLiteral("NodeType")) == type && s.asString(QStringLiteral("NodeText")) == name)
                    found = s;
            }
            if (found) {
                // The sum for this one name replaces the stored value, while other names
                // accumulate. With 40 stored and 60 summed, it ends at 60 and any other fee at
                // 100.
                const bool entity = name == QStringLiteral("实体费用");
                found.setAsFloat(QStringLiteral("Value"), entity ? value : found.asFloat(QStringLiteral("Value")) + value);
                continue;
            }
            QVTRecord r = summary.newRecord();
            r.setAsInt64(QStringLiteral("OtherFeeID"), row.asInt64(QStringLiteral("OtherFeeID")));
            r.setAsString(QStringLiteral("NodeText"), name);
            r.setAsFloat(QStringLiteral("Value"), value);
            r.setAsInt64(QStringLiteral("Order"), row.asInt64(QStringLiteral("Order")));
            r.setAsString(QStringLiteral("Unit"), kUnit);
            r.setAsInteger(QStringLiteral("NodeType"), type);
            summary.append(r);
        }
    }
}

CurvePoints otherFeeBars(QVTModel model, const CurveChoice &choice)
{
    CurvePoints out;
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleOtherFeeSummary"));
    summary.sort(QStringLiteral("Order"));
    for (int i = 0; i < summary.recordCount(); ++i) {
        const QVTRecord r = summary.records(i);
        const int type = r.asInteger(QStringLiteral("NodeType"));
        const CurvePoint p{r.asString(QStringLiteral("NodeText")), r.asFloat(QStringLiteral("Value"))};
        if (type == 1 && choice.plan)
            out.plan.append(p);
        else if (type == 2 && choice.real)
            out.real.append(p);
    }
    return out;
}

// True means the input was usable, not that there are points: a range without rows also returns
// true.
bool capitalCurvePoints(const QVTTable &capital, const QDate &from, const QDate &to, int quantityType,
                        const CurveChoice &choice, CurvePoints &points)
{
    // Cleared before the checks, so a failed call leaves no points from an earlier one.
    points = CurvePoints();
    if (capital.isNull() || !from.isValid() || !to.isValid())
        return false;
    QVTView view = capital.createView(QStringLiteral("(schedule_date >= \"%1\") and (schedule_date <= \"%2\")")
                                          .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    view.sort(QStringLiteral("schedule_date"));
    const bool current = quantityType == 2;
    for (int i = 0; i < view.recordCount(); ++i) {
        const QVTRecord r = view.records(i);
        const QString label = r.asString(QStringLiteral("input_time"));
        // The label is the point's category on the axis, so a row without one has no place to be
        // drawn.
        if (label.isEmpty())
            continue;
        // Picks the period or the running field and scales it to units of ten thousand: 250000
        // becomes 25.
        auto value = [&](const char *now, const char *sum) {
            return r.asFloat(QString::fromLatin1(current ? now : sum)) / 10000.0;
        };
        if (choice.plan)
            points.plan.append({label, value("current_plan_amount", "accumulate_plan_amount")});
        if (choice.real)
            points.real.append({label, value("current_real_amount", "accumulate_real_amount")});
        if (choice.offset)
            points.offset.append({label, value("current_balance", "accumulate_balance")});
    }
    return true;
}

} // namespace curves
