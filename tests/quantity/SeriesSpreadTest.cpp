// Spreading task amounts, fees and quantities over the working days of
// the range, driven as the curve windows drive the toolkit.
#include "SeriesFixture.h"

#include <QVTDates.h>

using namespace quantitytest;

namespace {

// Drives one toolkit the way a window does. The order in show matters: the range has to be set
// before calcToDate, since without one no daily rows come out.
class SeriesSpreadTest : public SeriesFixture
{
protected:
    // A curve window's round: empty its summaries, set the range, compute
    // to its end.
    void show(PXMScheduleChartCalcToolkit &kit, const QDate &from, const QDate &to)
    {
        table(kit, "ScheduleCostSummary").clear();
        kit.setDateRange(from, to);
        kit.calcToDate(to);
    }
    static QDate d(int month, int day) { return QDate(2024, month, day); }
};

using Days = QMap<QDate, double>;

// Amounts come out in units of 10 000: 50 000 over five working days is 1 a day, and a Wednesday
// off makes it 50 000 / 4 = 1.25. A range that starts on Wednesday cuts days away but does not
// raise the share of those that remain.
TEST_F(SeriesSpreadTest, PlanAndRealAmountsOverWorkingDays)
{
    struct Task
    {
        const char *ps, *pe;
        double amount;
        // With a real start and no real end, the plan gives the length. From Wednesday 13 March
        // that is five working days up to Tuesday 19. From Saturday 9 it is just Monday 11 to
        // Thursday 14, so each day gets 1.25. Without a plan end there are no real rows at all.
        const char *rs, *re;
    };
    struct Case
    {
        const char *name;
        const char *restDates;
        QVector<Task> tasks;
        QDate from, to;
        // Both maps list the complete set of expected days, so a row on a rest day or outside the
        // range fails the comparison as well.
        Days plan, real;
    } cases[] = {
        {"Mon-Fri 50 000", "", {{"2024-03-04", "2024-03-08", 50000, "", ""}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1}, {d(3, 5), 1}, {d(3, 6), 1}, {d(3, 7), 1}, {d(3, 8), 1}}, {}},
        {"rest Wednesday", "2024-03-06", {{"2024-03-04", "2024-03-08", 50000, "", ""}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1.25}, {d(3, 5), 1.25}, {d(3, 7), 1.25}, {d(3, 8), 1.25}}, {}},
        {"range from Wednesday", "", {{"2024-03-04", "2024-03-08", 50000, "", ""}}, d(3, 6), d(3, 31),
         {{d(3, 6), 1}, {d(3, 7), 1}, {d(3, 8), 1}}, {}},
        {"real end from a working day", "",
         {{"2024-03-04", "2024-03-08", 50000, "2024-03-13", ""}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1}, {d(3, 5), 1}, {d(3, 6), 1}, {d(3, 7), 1}, {d(3, 8), 1}},
         {{d(3, 13), 1}, {d(3, 14), 1}, {d(3, 15), 1}, {d(3, 18), 1}, {d(3, 19), 1}}},
        {"real end from a rest day", "",
         {{"2024-03-04", "2024-03-08", 50000, "2024-03-09", ""}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1}, {d(3, 5), 1}, {d(3, 6), 1}, {d(3, 7), 1}, {d(3, 8), 1}},
         {{d(3, 11), 1.25}, {d(3, 12), 1.25}, {d(3, 13), 1.25}, {d(3, 14), 1.25}}},
        {"no plan span, no real rows", "", {{"2024-03-04", "", 50000, "2024-03-11", ""}}, d(3, 1), d(3, 31), {}, {}},
        {"real span given", "", {{"2024-03-04", "2024-03-05", 20000, "2024-03-11", "2024-03-12"}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1}, {d(3, 5), 1}}, {{d(3, 11), 1}, {d(3, 12), 1}}},
        {"two tasks on one day", "",
         {{"2024-03-04", "2024-03-05", 20000, "", ""}, {"2024-03-05", "2024-03-05", 30000, "", ""}}, d(3, 1), d(3, 31),
         {{d(3, 4), 1}, {d(3, 5), 4}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        calendar(QLatin1String(c.restDates));
        quint64 id = 1;
        for (const Task &t : c.tasks)
            scheduled(id++, t.ps, t.pe, t.amount, t.rs, t.re);
        PXMScheduleChartCalcToolkit kit;
        show(kit, c.from, c.to);
        EXPECT_FALSE(kit.stale);
        // Exact comparison of doubles works because 1, 1.25 and 4 have exact binary forms. The 4
        // comes from two tasks on one day, 1 from the first and 3 from the second.
        EXPECT_EQ(daily(kit, true), c.plan);
        EXPECT_EQ(daily(kit, false), c.real);
    }
}

TEST_F(SeriesSpreadTest, OtherFeesInsideTheRangeAndIsoWeeks)
{
    calendar();
    otherFee(1, "2024-03-29", "", 2.5);    // the range end: in
    otherFee(2, "2024-03-30", "", 7.0);    // the day after: out
    otherFee(3, "", "2024-03-01", 1.5);    // real, the range start: in
    QVTRecord costOnly = otherFee(4, "2024-03-10", "", 9.0);
    // The change is made on the record after it was added, and before the toolkit computes.
    costOnly.setAsInteger("budget_type", 2); // another budget: out
    PXMScheduleChartCalcToolkit kit;
    show(kit, d(3, 1), d(3, 29));
    const QVTTable fees = table(kit, "ScheduleOtherFee");
    QStringList rows;
    for (int i = 0; i < fees.recordCount(); ++i) {
        const QVTRecord f = fees.records(i);
        rows << QStringLiteral("%1 %2 %3 %4 %5-%6-%7")
                    .arg(f.asUInt64("OtherFeeID"))
                    .arg(f.asString("Name"))
                    .arg(f.asInteger("FeeType"))
                    .arg(f.asFloat("Amount"))
                    .arg(f.asInteger("Year"))
                    .arg(f.asInteger("Month"))
                    .arg(f.asInteger("Day"));
    }
    // Each fee type ends with an entity cost row under id 0. Its amount is 0 because there are no
    // tasks, and its year, month and day show the day before the range starts, 29 February.
    EXPECT_EQ(rows, (QStringList{"1 F1fee 1 2.5 2024-3-29", "0 实体费用 1 0 2024-2-29", "3 F3fee 2 1.5 2024-3-1",
                                 "0 实体费用 2 0 2024-2-29"}));
    const QVTTable info = table(kit, "ScheduleInfo");
    int feeRows = 0;
    for (int i = 0; i < info.recordCount(); ++i)
        if (info.records(i).asString("ScheduleID") == "0") {
            ++feeRows;
            EXPECT_TRUE(info.records(i).asBoolean("IsCalced"));
        }
    // Fees 1 and 3 each give one row. The two entity cost rows add none here.
    EXPECT_EQ(feeRows, 2);

    // week numbers are ISO, years calendar years
    TearDown();
    SetUp();
    calendar();
    // This Sunday belongs to ISO week 53 of 2020, yet the year column must say 2021. It is also a
    // rest day, which shows that a fee stays on its own date and is not moved to a working day.
    otherFee(1, "2021-01-03", "", 1.0);
    PXMScheduleChartCalcToolkit week;
    show(week, QDate(2020, 12, 1), QDate(2021, 1, 31));
    const QVTRecord r = table(week, "ScheduleInfo").locateEx("ScheduleID = '0'");
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r.asInteger("PWeek"), 53);
    EXPECT_EQ(r.asInteger("PYear"), 2021);
    EXPECT_EQ(r.asInteger("PMonth"), 1);
    EXPECT_EQ(r.asInteger("PDay"), 3);
}

TEST_F(SeriesSpreadTest, EntityCostStaleAgainstNotStale)
{
    calendar();
    scheduled(1, "2024-03-04", "2024-03-08", 50000);
    scheduled(2, "2024-03-20", "2024-03-22", 30000); // starts after the computed date
    PXMScheduleChartCalcToolkit kit;
    kit.setDateRange(d(3, 6), d(3, 29));
    // The table is fetched anew on each call, so the lambda reads the current row after every
    // calculation.
    const auto entity = [&](int feeType) {
        return table(kit, "ScheduleOtherFee")
            .locateEx(QStringLiteral("(FeeType=%1) and (OtherFeeID=0)").arg(feeType));
    };
    // The first calculation after setting the range finds the series stale. Task 1 counts with its
    // whole 50 000, giving 5, although two of its days lie before the range. Task 2 has not
    // started by the 8th.
    kit.calcToDate(d(3, 8));
    // stale: the whole amounts of the tasks started by the date
    EXPECT_DOUBLE_EQ(entity(1).asFloat("Amount"), 5.0);
    EXPECT_EQ(qvt::dayNumberToDateTime(entity(1).asFloat("Date")).date(), d(3, 8));
    // The Date column follows the computed date, but Day still names the day before the range
    // start, 5 March.
    EXPECT_EQ(entity(1).asInteger("Day"), 5);
    // The same call again now finds a built series and adds the daily shares of 6, 7 and 8 March,
    // giving 3. The result thus depends on the state left by the call before.
    kit.calcToDate(d(3, 8));
    // not stale: the per-day shares inside the range up to the date
    EXPECT_DOUBLE_EQ(entity(1).asFloat("Amount"), 3.0);
    // Task 2 adds 30 000 over three working days, so 3 + 3 = 6. Type 2 stays at 0 because neither
    // task has real dates.
    kit.calcToDate(d(3, 29));
    EXPECT_DOUBLE_EQ(entity(1).asFloat("Amount"), 6.0);
    EXPECT_DOUBLE_EQ(entity(2).asFloat("Amount"), 0.0);
}

TEST_F(SeriesSpreadTest, WhichTasksTakePart)
{
    calendar();
    add(main("simulate_display_plan"), 2, {{"plan_type", 2}});
    bill(12, 1, 1.0, 2.0);
    // A task takes part with relate state 1 or 2, unless its display plan has plan type 2. A bill
    // without a model brings a task in regardless: task 5 has state 0 and an excluded plan and
    // still counts.
    struct Case
    {
        quint64 id;
        int relateState;
        bool excludedPlan;
        bool noModelBill;
        bool included;
    } cases[] = {
        {1, 1, false, false, true},  {2, 2, false, false, true}, {3, 0, false, false, false},
        {4, 1, true, false, false},  {5, 0, true, true, true},   {11, 0, false, true, true},
    };
    // each task on its own working day: 2024-03-04 + id - 1
    for (const Case &c : cases) {
        // The day is 3 + id padded to two digits, so id 1 gives 03-04 and id 11 gives 03-14. Ids 6
        // and 7 would land on a weekend and get no row, so they must not be used for new cases.
        QVTRecord t = scheduled(c.id, QStringLiteral("2024-03-%1").arg(3 + int(c.id), 2, 10, QLatin1Char('0')),
                                QStringLiteral("2024-03-%1").arg(3 + int(c.id), 2, 10, QLatin1Char('0')), 10000,
                                QString(), QString(), c.relateState);
        if (c.excludedPlan)
            t.setAsUInt64("simulate_display_plan_id", 2);
        if (c.noModelBill)
            noModelBill(0, c.id, 12, 1.0);
    }
    PXMScheduleChartCalcToolkit kit;
    show(kit, d(3, 1), d(3, 31));
    const Days plan = daily(kit, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // As no two tasks share a day, a row on that day can come only from this task.
        EXPECT_EQ(plan.contains(d(3, 3 + int(c.id))), c.included);
    }
}

TEST_F(SeriesSpreadTest, QuantitiesSpreadInSinglePrecisionAndKeepTheirUnit)
{
    calendar();
    scheduled(7, "2024-03-04", "2024-03-06", 30000);
    PXMScheduleChartCalcToolkit kit;
    QVTTable all = table(kit, "ScheduleBQRes_All");
    QVTRecord b = all.newRecord();
    b.setAsString("ScheduleID", "7");
    b.setAsInteger("DimensionID", 3);
    b.setAsFloat("Quantity", 10.0);
    // Totals per task must be in the _All tables before the calculation, which divides them among
    // the task's days.
    all.append(b);
    QVTTable edoAll = table(kit, "ScheduleEDORes_All");
    // Two records differ only in their unit. If the spread ignored it, they would merge into one
    // quantity of 4 a day.
    for (const char *unit : {"m3", "m2"}) {
        QVTRecord e = edoAll.newRecord();
        e.setAsString("ScheduleID", "7");
        e.setAsString("EDO", "混凝土");
        e.setAsString("Unit", unit);
        e.setAsFloat("Quantity", 6.0);
        edoAll.append(e);
    }
    show(kit, d(3, 1), d(3, 31));
    const auto dims = dailyDetails(kit, "ScheduleBQRes", true);
    const auto edos = dailyDetails(kit, "ScheduleEDORes", true);
    ASSERT_EQ(dims.size(), 3);
    for (const QDate &day : {d(3, 4), d(3, 5), d(3, 6)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        // This is 10 / 3 rounded to single precision. The comparison is exact on purpose: a spread
        // in double precision would give 3.3333333333333335 and fail.
        EXPECT_EQ(dims.value(day).value("3"), 3.3333332538604736);
        EXPECT_EQ(edos.value(day), (QMap<QString, double>{{"混凝土/m2", 2.0}, {"混凝土/m3", 2.0}}));
    }

    // rebuilds do not pile up detail rows
    const int edoRows = table(kit, "ScheduleEDORes").recordCount();
    const int bqRows = table(kit, "ScheduleBQRes").recordCount();
    const int infoRows = table(kit, "ScheduleInfo").recordCount();
    for (int i = 0; i < 10; ++i) {
        // Without this mark calcToDate would reuse the built series, and the loop would not test a
        // rebuild. If old rows were kept, the counts would grow with each round.
        kit.markSeriesStale();
        kit.calcToDate(d(3, 31));
    }
    EXPECT_EQ(table(kit, "ScheduleEDORes").recordCount(), edoRows);
    EXPECT_EQ(table(kit, "ScheduleBQRes").recordCount(), bqRows);
    EXPECT_EQ(table(kit, "ScheduleInfo").recordCount(), infoRows);
}

TEST_F(SeriesSpreadTest, NoRangeNoRowsAndAFailedRebuildStaysStale)
{
    calendar();
    scheduled(1, "2024-03-04", "2024-03-08", 50000);
    PXMScheduleChartCalcToolkit kit;
    // No range has been set yet, so the calculation ends without daily rows and without an error.
    kit.calcToDate(d(3, 31));
    EXPECT_TRUE(daily(kit, true).isEmpty());

    kit.setDateRange(d(3, 1), d(3, 31));
    // a broken model: the rebuild throws and the series stays stale
    kit.model().findDatabase("DB").tables().remove(table(kit, "ScheduleOtherFee"));
    EXPECT_ANY_THROW(kit.calcToDate(d(3, 31)));
    // The flag must survive the exception. Were it cleared before the rebuild finished, the next
    // calculation would take half-built rows for a complete series.
    EXPECT_TRUE(kit.stale);
}

} // namespace
