#include "FundSummary.h"

#include <QHash>
#include <QMap>
#include <QVTRecord.h>
#include <QVTView.h>

namespace curves {

namespace {

const QString kUnit = QStringLiteral("万元");

QString statement(const QString &select, const QString &middle, const QString &group)
{
    return select + QStringLiteral("  ") + middle + QStringLiteral("  ") + group;
}

struct Statements
{
    QString plan;
    QString real;
};

Statements fundStatements(int dateType, const QDate &from, const QDate &to)
{
    const QString planMid = QStringLiteral("from ScheduleInfo where IsHasPlanDate and (PDate>\"%1\")and(PDate<\"%2\")");
    const QString realMid = QStringLiteral("from ScheduleInfo where IsHasRealDate and (RDate>\"%1\")and(RDate<\"%2\")");
    const QString low = from.toString(Qt::ISODate);
    const QString high = to.addDays(1).toString(Qt::ISODate);
    Statements s;
    switch (dateType) {
    case 1:
        s.plan = statement(QStringLiteral("select PMonth, PYear, AsString(PYear)+'%3'+ AsString(PMonth) + '%4' as NodeText, "
                                          "Sum(PAmount) as value, (PYear *100 + PMonth) as order"),
                           planMid, QStringLiteral("group by PYear, PMonth"));
        s.real = statement(QStringLiteral("select RMonth, RYear, AsString(RYear)+'%3'+ AsString(RMonth) + '%4' as NodeText, "
                                          "Sum(RAmount) as value, (RYear *100 + RMonth) as order"),
                           realMid, QStringLiteral("group by RYear, RMonth"));
        s.plan = s.plan.arg(low, high, QStringLiteral("年"), QStringLiteral("月"));
        s.real = s.real.arg(low, high, QStringLiteral("年"), QStringLiteral("月"));
        break;
    case 2:
        s.plan = statement(QStringLiteral("select PWeek, PYear, PMonth ,AsString(PYear)+'%3'+AsString(PWeek) + '%4' as NodeText, "
                                          "Sum(PAmount) as value, (PYear *100 + PWeek) as order"),
                           planMid, QStringLiteral("group by PYear, PWeek"));
        s.real = statement(QStringLiteral("select RWeek, RYear, RMonth,AsString(RYear)+'%3'+AsString(RWeek) + '%4' as NodeText, "
                                          "Sum(RAmount) as value, (RYear *100 + RWeek) as order"),
                           realMid, QStringLiteral("group by RYear, RWeek"));
        s.plan = s.plan.arg(low, high, QStringLiteral("年"), QStringLiteral("周"));
        s.real = s.real.arg(low, high, QStringLiteral("年"), QStringLiteral("周"));
        break;
    case 3:
        s.plan = statement(QStringLiteral("select PDate, PYear, PMonth, PDay, AsString(PDate) as NodeText, Sum(PAmount) as value, "
                                          "(PYear *10000 + PMonth*100 +PDay) as order"),
                           planMid, QStringLiteral("group by PDate, PYear, PMonth, PDay"));
        s.real = statement(QStringLiteral("select RDate, RYear, RMonth, RDay, AsString(RDate) as NodeText, Sum(RAmount) as value, "
                                          "(RYear *10000 + RMonth*100 +RDay) as order"),
                           realMid, QStringLiteral("group by RDate, RYear, RMonth, RDay"));
        s.plan = s.plan.arg(low, high);
        s.real = s.real.arg(low, high);
        break;
    default:
        break;
    }
    return s;
}

struct PeriodRow
{
    QString text;
    qint64 order;
    double value;
};

// The result rows, weeks moved to the ISO week-year of their days.
QVector<PeriodRow> periodRows(QVTModel model, const QString &sql, int dateType, const QString &prefix)
{
    QVector<PeriodRow> out;
    if (sql.isEmpty())
        return out;
    const QVTTable result = model.executeSQL(sql);
    out.reserve(result.recordCount());
    for (int i = 0; i < result.recordCount(); ++i) {
        const QVTRecord r = result.records(i);
        PeriodRow row{r.asString(QStringLiteral("NodeText")), r.asInt64(QStringLiteral("Order")),
                      r.asFloat(QStringLiteral("Value"))};
        if (dateType == 2) {
            const int week = r.asInteger(prefix + QStringLiteral("Week"));
            int year = r.asInteger(prefix + QStringLiteral("Year"));
            const int month = r.asInteger(prefix + QStringLiteral("Month"));
            const int before = year;
            if (week >= 51 && month == 1)
                --year;
            else if (week == 1 && (month == 11 || month == 12))
                ++year;
            if (year != before) {
                row.text = QString::number(year) + QStringLiteral("年") + QString::number(week) + QStringLiteral("周");
                row.order = qint64(year) * 100 + week;
            }
        }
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

void rebuildFundSummary(QVTModel model, int dateType, const QDate &from, const QDate &to)
{
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    const Statements s = fundStatements(dateType, from, to);
    QHash<QPair<qint64, int>, QVTRecord> index = indexSummary(summary);
    QMap<qint64, QString> labels;
    QVTRecordList added;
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
                index.insert(key, r);
            }
            labels.insert(row.order, r.asString(QStringLiteral("NodeText")));
        }
    };
    book(periodRows(model, s.plan, dateType, QStringLiteral("P")), 1);
    book(periodRows(model, s.real, dateType, QStringLiteral("R")), 2);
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

CurvePoints walkFundSummary(QVTModel model, int quantityType, const CurveChoice &choice)
{
    CurvePoints out;
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    summary.sort(QStringLiteral("Order"));
    double totals[4] = {0, 0, 0, 0};
    QString current;
    bool planMarked = true, realMarked = true;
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
        if (type < 1 || type > 3)
            continue;
        const double value = r.asFloat(QStringLiteral("Value"));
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
    endPeriod();
    return out;
}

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

bool capitalCurvePoints(const QVTTable &capital, const QDate &from, const QDate &to, int quantityType,
                        const CurveChoice &choice, CurvePoints &points)
{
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
        if (label.isEmpty())
            continue;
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
