// Bills related to tasks without model elements.
#include "QuantityFixture.h"

#include <NoModelBills.h>

using namespace quantitytest;

namespace {

class NoModelBillsTest : public QuantityFixture
{
protected:
    // The base set-up creates the workspace, so the calendar row can only be added after it.
    void SetUp() override
    {
        QuantityFixture::SetUp();
        weekendCalendar();
    }
};

// Shares a quantity of 50 by working days. The plan case counts 7, 8, 11 and 12 March, 4 of the
// task's 10 days, so 50 * 4 / 10 = 20. The actual case finds both real days, 11 and 12 March,
// inside the range and keeps the full 50.
TEST_F(NoModelBillsTest, ShareOfAQuantityInARange)
{
    // 2024-03-04 is a Monday; the task's ten working days run to 2024-03-15
    const QVTRecord t = task(1, "2024-03-04", "2024-03-15", "2024-03-11", "2024-03-12");
    // 9 and 10 March 2024 are a Saturday and a Sunday, so this task has no working day to divide
    // by and its share has to come out as 0.
    const QVTRecord restOnly = task(2, "2024-03-09", "2024-03-10");
    const QVTRecord oneDate = task(3, "2024-03-04", "");
    const QDate from(2024, 3, 7), to(2024, 3, 12);
    struct Case
    {
        const char *name;
        int mode;
        QVTRecord task;
        int planOrActual;
        QDate from;
        // The last argument picks the dates: 1 reads the planned ones, 0 the real ones. Mode 2
        // skips the proration, and a mode other than 1 or 2 yields 0, as the row with mode 3
        // expects.
        double expected;
    } cases[] = {
        {"plan: 4 of 10 days", 1, t, 1, from, 20.0},
        {"actual: 2 of 2 days", 1, t, 0, from, 50.0},
        {"whole quantity", 2, t, 1, from, 50.0},
        {"unknown mode", 3, t, 1, from, 0.0},
        {"invalid range", 1, t, 1, QDate(), 0.0},
        {"null task", 1, QVTRecord(), 1, from, 0.0},
        {"rest days only", 1, restOnly, 1, from, 0.0},
        {"only one date", 1, oneDate, 1, from, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(quantityShareInRange(c.mode, c.from, to, 50.0, c.task, c.planOrActual), c.expected);
    }
}

// Follows relations through to bill and norm entries, both keyed first by budget file (1 here) and
// then by their own id. Relation 61 gives 50 * 4 / 10 = 20, and relation 62 lies wholly in the
// range and gives 10, so bill 11 holds 30 at price 2, a total of 60.
TEST_F(NoModelBillsTest, BillAndNormEntriesOfARange)
{
    task(1, "2024-03-04", "2024-03-15");
    task(2, "2024-03-11", "2024-03-12");
    task(3, "2024-04-01", "2024-04-05", "2024-03-11", "2024-03-12"); // overlaps by its actual dates only
    task(4, "2024-05-01", "2024-05-02");                             // outside the range
    bill(11, 1, 100.0, 2.0);
    bill(12, 1, 100.0, 3.0);
    bill(13, 1, 1.0, 1.0);
    norm(51, 11, 2.0);
    norm(52, 11, 0.5, 51);
    norm(53, 12, 4.0, 54); // its parent belongs to another bill
    norm(54, 13, 3.0);
    noModelBill(61, 1, 11, 50.0);
    noModelBill(62, 2, 11, 10.0);
    noModelBill(63, 3, 12, 7.0);
    noModelBill(64, 4, 13, 7.0);
    noModelBill(65, 1, 404, 7.0); // its bill is gone
    NoModelBillMap bills;
    NoModelNormMap norms;
    collectNoModelBillQuantities(bills, norms, QDate(2024, 3, 7), QDate(2024, 3, 12), 1);
    // Bill 12 is listed because task 3 overlaps by its real dates. Bill 13 is not, since task 4
    // lies outside, and relation 65 leaves no entry for bill 404. This must be an ASSERT: the
    // operator[] calls below would insert default entries for absent keys.
    ASSERT_EQ(bills.value(1).keys(), (QList<quint64>{11, 12}));
    EXPECT_DOUBLE_EQ(bills[1][11].modelQuantity, 20.0 + 10.0);
    EXPECT_DOUBLE_EQ(bills[1][11].total, 60.0);
    // Task 3 is planned for April, so its planned share of the March range is 0 while the entry
    // itself stays.
    EXPECT_DOUBLE_EQ(bills[1][12].modelQuantity, 0.0);
    EXPECT_TRUE(bills[1][12].noModelFlag);
    EXPECT_DOUBLE_EQ(norms[1][51].modelQuantity, 30.0 * 2.0);
    // The usage of a child norm is multiplied by that of its parent: 30 * 0.5 * 2 = 30.
    EXPECT_DOUBLE_EQ(norms[1][52].modelQuantity, 30.0 * 0.5 * 2.0);
    EXPECT_EQ(norms[1][52].normItemQuantitySumPid, 51u);
    // A parent outside the norm's own bill is dropped, so norm 53 is treated as a top-level one.
    EXPECT_EQ(norms[1][53].normItemQuantitySumPid, 0u);
    EXPECT_DOUBLE_EQ(norms[1][53].modelQuantity, 0.0);
    EXPECT_FALSE(norms.value(1).contains(54));
}

// Prices one relation, then a whole task, then the measures of a date range. With a labour rate of
// 4 and a quantity of 50 the labour is 200, and 10% of it makes the measure cost 20. The task
// amount adds this to the bill price: 2 * 50 + 20 = 120.
TEST_F(NoModelBillsTest, MeasureCostsAndTaskAmountsReadPercentAsInTheWindow)
{
    const QVTRecord t = task(1, "2024-03-04", "2024-03-15");
    const QVTRecord idle = task(2, "2024-03-04", "2024-03-15");
    const QVTRecord onlyGone = task(3, "2024-03-04", "2024-03-15");
    QVTRecord b = bill(11, 1, 100.0, 2.0);
    // The bill is already in its table here; the record still refers to that row, so the rate
    // reaches the lookups made by bill id.
    b.setAsFloat("unit_labor_rate", 4.0);
    add(consult("bqitem"), 91, {{"calc_expr", "RGF*10%"}, {"budget_file_id", 5}});
    add(consult("bqitem"), 92, {{"calc_expr", "1000"}, {"budget_file_id", 5}});
    measure(11, 91);
    measure(11, 92); // only the first measure row counts
    const QVTRecord rel = noModelBill(61, 1, 11, 50.0);
    noModelBill(62, 3, 404, 1.0);
    EXPECT_DOUBLE_EQ(noModelMeasureCost(rel), 4.0 * 50.0 * 0.1);
    EXPECT_DOUBLE_EQ(noModelMeasureCost(QVTRecord()), 0.0);
    EXPECT_DOUBLE_EQ(noModelTaskAmount(t), 2.0 * 50.0 + 20.0);
    EXPECT_DOUBLE_EQ(noModelTaskAmount(idle), 0.0);
    // A relation counts even when its bill item no longer exists; it just adds nothing to the
    // amount.
    EXPECT_TRUE(hasNoModelBills(onlyGone));
    EXPECT_DOUBLE_EQ(noModelTaskAmount(onlyGone), 0.0);
    EXPECT_FALSE(hasNoModelBills(QVTRecord()));
    EXPECT_FALSE(hasNoModelBills(b));

    NoModelMeasureMap measures;
    collectNoModelMeasureCosts(measures, QDate(2024, 3, 7), QDate(2024, 3, 8));
    ASSERT_EQ(measures.value(5).keys(), (QList<quint64>{91}));
    // The labour is the full 4 * 50 although 7 and 8 March cover only 2 of the task's 10 days: the
    // range selects tasks here and does not prorate them.
    EXPECT_DOUBLE_EQ(measures[5][91].labour, 200.0);
    // The percent sign is rewritten as a factor of 0.01 before evaluation, so 200 * 10 * 0.01
    // gives 20.
    EXPECT_EQ(measures[5][91].calcExpr, QStringLiteral("RGF*10*0.01"));
    EXPECT_DOUBLE_EQ(measures[5][91].cost, 20.0);
}

// Resource 61 is a mixture of 62 and 63. Its quantity is usage * norm usage * relation quantity,
// 0.5 * 2 * 4 = 4, and component 63 takes 0.75 of that: 3 units at price 3, an amount of 9.
TEST_F(NoModelBillsTest, ResourcesOfOneBillAndOfEveryRelation)
{
    task(1, "2024-03-04", "2024-03-15");
    task(2, "2024-03-04", "2024-03-15");
    QVTRecord b = bill(11, 1, 100.0, 2.0);
    norm(51, 11, 2.0);
    resource(61, 2, 10.0);
    resource(62, 2, 1.0);
    resource(63, 2, 3.0);
    mixture(81, 61, 62, 0.25);
    mixture(82, 61, 63, 0.75);
    usage(71, 51, 61, 0.5);
    noModelBill(91, 1, 11, 4.0);
    noModelBill(92, 2, 11, 6.0);
    NoModelResourceMap one;
    collectNoModelBillResources(one, b);
    ASSERT_EQ(one.value(1).size(), 3);
    EXPECT_TRUE(one[1][61].hasRatio);
    EXPECT_EQ(one[1][61].parentId, 0u);
    EXPECT_EQ(one[1][62].parentId, 61u);
    // Bill 11 has two relations, but the call for a single bill uses the 4 of relation 91 alone.
    // The call for all relations below sums 4 and 6.
    EXPECT_DOUBLE_EQ(one[1][61].quantity, 0.5 * 2.0 * 4.0);
    EXPECT_DOUBLE_EQ(one[1][63].quantity, 0.5 * 2.0 * 4.0 * 0.75);
    EXPECT_DOUBLE_EQ(one[1][63].amount, 3.0 * 0.5 * 2.0 * 4.0 * 0.75);

    NoModelResourceMap all;
    collectAllNoModelBillResources(all);
    EXPECT_DOUBLE_EQ(all[1][61].quantity, 0.5 * 2.0 * (4.0 + 6.0));

    NoModelResourceMap none;
    collectNoModelBillResources(none, QVTRecord());
    // A valid record from another table must add nothing, just like a null one.
    collectNoModelBillResources(none, main("schedule").findByID64(1));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(NoModelBillsTest, TasksOncePerRelationAndMixturesThatEnd)
{
    task(1, "2024-03-04", "2024-03-15");
    task(2, "2024-03-04", "2024-03-15");
    noModelBill(61, 2, 11, 1.0);
    noModelBill(62, 1, 11, 1.0);
    noModelBill(63, 2, 12, 1.0);
    noModelBill(64, 404, 12, 1.0);
    QList<quint64> ids;
    for (const QVTRecord &r : noModelBillTasks())
        ids << r.id64();
    // Tasks come in relation order, repeated once per relation, and the relation to the unknown
    // task 404 is skipped.
    EXPECT_EQ(ids, (QList<quint64>{2, 1, 2}));

    // 1 -> 2 -> 3 -> 1 and 2 -> 4
    const QVTRecord r1 = resource(1, 2, 1.0);
    resource(2, 2, 1.0);
    resource(3, 2, 1.0);
    resource(4, 2, 1.0);
    mixture(81, 1, 2, 0.5);
    mixture(82, 2, 3, 0.5);
    mixture(83, 3, 1, 0.5);
    mixture(84, 2, 4, 0.5);
    QVTRecordList components = QVTRecordList::create();
    collectMixtureComponents(r1, components);
    QList<quint64> found;
    for (const QVTRecord &r : components)
        found << r.id64();
    // The walk has to end despite the cycle: the starting resource is not listed as its own
    // component, and each of the others appears once.
    EXPECT_EQ(found, (QList<quint64>{2, 3, 4}));
}

TEST_F(NoModelBillsTest, OverlapFilterHoldsOnlyDates)
{
    const QString filter = taskDateOverlapFilter(QDate(2024, 3, 7), QDate(2024, 3, 12));
    // The filter names the day after the end of the range, so a date on 12 March itself still
    // matches, as the real start of task 4 shows.
    EXPECT_TRUE(filter.contains(QStringLiteral("\"2024-03-13\"")));
    task(1, "2024-03-01", "2024-03-08");
    task(2, "2024-03-01", "2024-03-31");
    task(3, "2024-04-01", "2024-04-02");
    task(4, "", "", "2024-03-12", "");
    QList<quint64> ids;
    for (const QVTRecord &r : main("schedule").createRecordList(filter))
        ids << r.id64();
    EXPECT_EQ(ids, (QList<quint64>{1, 2, 4}));
}

} // namespace
