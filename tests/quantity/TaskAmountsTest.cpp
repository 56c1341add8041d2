// Task amounts of the fund curve, the concrete test and the date span.
#include "QuantityFixture.h"

#include <BillTotals.h>
#include <TaskAmounts.h>

using namespace quantitytest;

namespace {

// The base SetUp runs first, then one priced setup is laid down for every test here. The two
// display plans differ in plan_type alone, so a case picks its behaviour by plan id.
class TaskAmountsTest : public QuantityFixture
{
protected:
    // Element of type 1000 with V = 4 in scope 21, whose relation prices
    // bill 11 (quantity 10, price 3): with a total of 4 it is worth 30.
    Edo *priced(EDOID id)
    {
        Edo *e = element(id, 1000);
        quantity(e, "V", 4.0);
        // The scope relation makes the element count for bill 11 through scope 21. Worked through:
        // 4 of a total of 4 takes the whole quantity 10, times price 3 gives 30.
        scopeEdo(0, 21, id);
        return e;
    }
    void SetUp() override
    {
        QuantityFixture::SetUp();
        budgetFile(1, 1);
        bill(11, 1, 10.0, 3.0);
        scope(21);
        relate(31, 21, 11, "V");
        summable(1000, "V");
        add(main("simulate_display_plan"), 1, {{"plan_type", 1}});
        add(main("simulate_display_plan"), 2, {{"plan_type", 2}});
    }
};

TEST_F(TaskAmountsTest, AmountsFollowPlansRelationsSlicesAndChildren)
{
    Edo *whole = priced(1);
    // Element 2 carries a quarter of element 1, so the same bill yields 30 * 0.25 = 7.5.
    Edo *part = slice(whole, 2, 0.25f);
    scopeEdo(0, 21, 2);
    Edo *parent = priced(7);
    Edo *child = priced(8);
    parent->addChild(child);
    indexElements();
    // Bill 12 belongs to no scope; it enters through noModelBill alone, where quantity 5 at price
    // 2 gives the expected 10.
    bill(12, 1, 1.0, 2.0);

    struct Case
    {
        const char *name;
        quint64 task;
        quint64 plan;
        QVector<EDOID> links;
        double noModelQuantity;
        double expected;
    } cases[] = {
        {"one element", 1, 1, {1}, 0, 30.0},
        {"plan_type 2 keeps only the no-model amount", 2, 2, {1}, 5, 10.0},
        {"no display plan keeps only the no-model amount", 3, 0, {1}, 5, 10.0},
        {"a duplicate relation counts twice", 4, 1, {1, 1}, 0, 60.0},
        {"a slice counts with its percentage", 5, 1, {2}, 0, 7.5},
        {"a related child counts twice", 6, 1, {7, 8}, 0, 90.0},
        {"unknown element", 7, 1, {999}, 0, 0.0},
        {"no relations", 8, 1, {}, 0, 0.0},
    };
    // Every case gets its own task, so one calculation covers the table and a leak between tasks
    // would show as a wrong amount.
    for (const Case &c : cases) {
        QVTRecord t = task(c.task, "2024-03-04", "2024-03-08", QString(), QString(), c.plan);
        t.setAsFloat("amount", -1.0); // must be overwritten
        for (EDOID e : c.links)
            taskEdo(0, c.task, e);
        if (c.noModelQuantity > 0)
            noModelBill(0, c.task, 12, c.noModelQuantity);
    }
    const QVTRecordList tasks = main("schedule").createRecordList();
    TaskElementShares shares;
    ElementSet found, elements;
    collectTaskElementShares(tasks, shares, found);
    collectElementsWithChildren(found, elements, false);
    EXPECT_TRUE(elements.contains(8));
    EXPECT_EQ(shares.values(5).value(0).share, 0.25);
    // The total is given by hand and stays 4 however many elements exist. Each full element is
    // therefore worth 30, and task 6 reaches 90: 30 for parent 7, 30 for child 8 below it, 30 for
    // 8 again through its own relation.
    BillModelTotals totals{{11, 4.0}};
    calcTaskAmounts(tasks, elements, totals, shares);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(main("schedule").findByID64(c.task).asFloat("amount"), c.expected);
    }
    Q_UNUSED(part);
}

TEST_F(TaskAmountsTest, ConcreteElements)
{
    // The type decides before the material: 1021 counts as concrete although its material names
    // steel. For type 1000 the text has to contain 混凝土 or 砼.
    struct Case
    {
        const char *name;
        int type;
        const char *material; // null: no property
        bool expected;
    } cases[] = {
        {"type 1019 without material", 1019, nullptr, true},
        {"type 1021", 1021, "HRB400", true},
        {"grade then 混凝土", 1000, "C30混凝土", true},
        {"砼", 1000, "C25砼", true},
        {"steel only", 1000, "HRB400钢筋", false},
        {"no material", 1000, nullptr, false},
    };
    EDOID id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edo *e = element(id++, c.type);
        if (c.material) {
            EdoProperty p;
            p.code = "Material";
            p.value = QString::fromUtf8(c.material);
            e->setProperty({{QStringLiteral("Material"), p}});
        }
        EXPECT_EQ(isConcreteElement(e), c.expected);
    }
    EXPECT_FALSE(isConcreteElement(nullptr));
}

TEST_F(TaskAmountsTest, ScheduleDateSpan)
{
    // With no tasks both ends become the current time, which can't be compared exactly, so two
    // clock readings bracket it.
    const QDateTime before = QDateTime::currentDateTime();
    QDateTime start, end;
    scheduleDateSpan(start, end);
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(start >= before && start <= after);
    EXPECT_TRUE(end >= before && end <= after);

    // Plan and real dates count together: the real start of task 1 is the earliest date, the real
    // end of task 2 the latest.
    task(1, "2024-03-04", "2024-03-08", "2024-03-01");
    task(2, "2024-03-10", "2024-04-02", QString(), "2024-05-01");
    QDateTime s, e;
    scheduleDateSpan(s, e);
    EXPECT_EQ(s.date(), QDate(2024, 3, 1));
    EXPECT_EQ(e.date(), QDate(2024, 5, 1));
    // Valid dates passed in take part in the span. These lie outside the tasks' dates, so they
    // come back unchanged.
    QDateTime early(QDate(2020, 1, 1), QTime(0, 0)), late(QDate(2030, 1, 1), QTime(0, 0));
    scheduleDateSpan(early, late);
    EXPECT_EQ(early.date(), QDate(2020, 1, 1));
    EXPECT_EQ(late.date(), QDate(2030, 1, 1));
}

} // namespace
