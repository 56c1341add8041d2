/*
 * Prepares the global state and rows that the curve tests share, and turns the toolkit's result
 * tables into maps that can be compared. Tests first write a calendar, tasks and fees, then let a
 * toolkit compute, and finally read ScheduleInfo and its detail tables by date. The user id,
 * project directory and account live in a process-wide object, so they are reset around each test.
 * The readers add up rows that fall on one day, which makes the results independent of row order.
 */
#include "SeriesFixture.h"

#include <Global.h>
#include <QVTDates.h>
#include <QVTFieldSchemas.h>

namespace quantitytest {

void SeriesFixture::SetUp()
{
    QuantityFixture::SetUp();
    // Saved here and put back in TearDown, because a test may change the id and the global object
    // outlives the test.
    m_userID = Global::instance()->userID;
    Global::instance()->projectCommonDir.clear();
}

void SeriesFixture::TearDown()
{
    Global::instance()->projectCommonDir.clear();
    Global::instance()->account.clear();
    Global::instance()->userID = m_userID;
    QuantityFixture::TearDown();
}

void SeriesFixture::calendar(const QString &restDates)
{
    add(main("schedule_calendar"), 1,
        {{"day_start_time", "08:00"}, {"day_end_time", "17:00"}, {"week_rest_base", "6;7"}, {"one_day_rest", restDates}});
}

QVTRecord SeriesFixture::scheduled(quint64 id, const QString &planStart, const QString &planEnd, double amount,
                                   const QString &realStart, const QString &realEnd, int relateState)
{
    QVTRecord t = task(id, planStart, planEnd, realStart, realEnd);
    t.setAsFloat("amount", amount);
    t.setAsInteger("relate_state", relateState);
    return t;
}

QVTRecord SeriesFixture::otherFee(quint64 id, const QString &planPay, const QString &realPay, double amount)
{
    QVariantMap v{{"code", QStringLiteral("F%1").arg(id)}, {"name", "fee"}, {"type", 2}, {"budget_type", 1},
                  {"contract_amount", amount}};
    // An empty argument leaves the column out of the insert, so the fee has no such date instead
    // of an empty text.
    if (!planPay.isEmpty())
        v.insert("plan_pay_date", planPay);
    if (!realPay.isEmpty())
        v.insert("real_pay_date", realPay);
    return add(consult("other_fee"), id, v);
}

QVTTable SeriesFixture::table(PXMScheduleChartCalcToolkit &kit, const char *name)
{
    return kit.model().findTable("DB", QLatin1String(name));
}

static QDate dayOf(const QVTRecord &r, const char *field)
{
    return qvt::dayNumberToDateTime(r.asFloat(QLatin1String(field))).date();
}

QMap<QDate, double> SeriesFixture::daily(PXMScheduleChartCalcToolkit &kit, bool plan)
{
    QMap<QDate, double> out;
    const QVTTable info = table(kit, "ScheduleInfo");
    for (int i = 0; i < info.recordCount(); ++i) {
        const QVTRecord r = info.records(i);
        // Fee rows sit in the same table under ScheduleID "0" and must not mix with the task
        // amounts. A row may have just one of its two halves filled, hence the flag check.
        if (r.asString("ScheduleID") != "111" || !r.asBoolean(plan ? "IsHasPlanDate" : "IsHasRealDate"))
            continue;
        out[dayOf(r, plan ? "PDate" : "RDate")] += r.asFloat(plan ? "PAmount" : "RAmount");
    }
    return out;
}

QMap<QDate, QMap<QString, double>> SeriesFixture::dailyDetails(PXMScheduleChartCalcToolkit &kit, const char *detail,
                                                                 bool plan)
{
    QMap<QDate, QMap<QString, double>> out;
    const QVTTable info = table(kit, "ScheduleInfo");
    const QVTTable rows = table(kit, detail);
    const bool bq = QLatin1String(detail) == QLatin1String("ScheduleBQRes");
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QVTRecord d = rows.records(i);
        // Detail rows carry no date of their own, so it comes from the ScheduleInfo row they point
        // to. A detail row whose parent is not found is skipped.
        const QVTRecord r = info.findByID64(d.asUInt64("ScheduleInfoID"));
        if (r.isNull() || r.asString("ScheduleID") != "111" || !r.asBoolean(plan ? "IsHasPlanDate" : "IsHasRealDate"))
            continue;
        // The unit is part of the key, so quantities of one name in m2 and m3 are not added
        // together.
        const QString key = bq ? d.asString("DimensionID") : d.asString("EDO") + "/" + d.asString("Unit");
        out[dayOf(r, plan ? "PDate" : "RDate")][key] += d.asFloat("Quantity");
    }
    return out;
}

} // namespace quantitytest
