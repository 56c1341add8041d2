// Resource dimensions and the resource pre-calculation of the curves.
#include "SeriesFixture.h"

#include <EngineProgress.h>
#include <QVT.h>
#include <ResourceDimensions.h>

using namespace quantitytest;

namespace {

class ResourceSeriesTest : public SeriesFixture
{
protected:
    void SetUp() override
    {
        SeriesFixture::SetUp();
        calendar();
    }
    void TearDown() override
    {
        // The observer is global and may hold references to locals of a finished test, so it has
        // to be cleared before the next test reports progress.
        EngineProgress::setObserver({});
        SeriesFixture::TearDown();
    }
    // Sets the text fields that go into a dimension key, so that member() can copy them and still
    // match the resource.
    QVTRecord namedResource(quint64 id, int type, double price)
    {
        QVTRecord r = resource(id, type, price, "t");
        r.setAsString("name", QStringLiteral("res%1").arg(id));
        r.setAsString("specification", "S");
        return r;
    }
    // A group is a row of the same Dimension table as its members, but without a parent id.
    static QVTRecord group(PXMScheduleChartCalcToolkit &kit, quint64 id)
    {
        QVTTable d = table(kit, "Dimension");
        QVTRecord g = d.newRecord();
        g.setID64(id);
        g.setAsString("Name", QStringLiteral("curve %1").arg(id));
        d.append(g);
        return g;
    }
    // A member row copied from the resource, as the curve settings do.
    static QVTRecord member(PXMScheduleChartCalcToolkit &kit, quint64 id, quint64 groupId, const QVTRecord &res,
                            double factor = 1.0, bool visible = true)
    {
        // The row keeps copies of the resource's fields and no resource id, so the two can only be
        // matched again through the key built from those values.
        QVTTable d = table(kit, "Dimension");
        QVTRecord m = d.newRecord();
        m.setID64(id);
        m.setAsUInt64("DimensionPID", groupId);
        m.setAsString("Code", res.asString("code"));
        m.setAsInteger("Type", res.asInteger("type"));
        m.setAsString("Name", res.asString("name"));
        m.setAsString("Spec", res.asString("specification"));
        m.setAsString("Unit", res.asString("unit"));
        m.setAsFloat("MarketPrice", res.asFloat("market_price"));
        m.setAsFloat("Factor", factor);
        m.setAsBoolean("Visible", visible);
        d.append(m);
        return m;
    }
    // "DimensionID/ScheduleID" -> Quantity of ScheduleBQRes_All.
    static QMap<QString, double> bqAll(PXMScheduleChartCalcToolkit &kit)
    {
        QMap<QString, double> out;
        const QVTTable t = table(kit, "ScheduleBQRes_All");
        // Adds up rows that share a dimension and a task, so a caller that cares about duplicate
        // rows has to check the record count as well.
        for (int i = 0; i < t.recordCount(); ++i)
            out[t.records(i).asString("DimensionID") + "/" + t.records(i).asString("ScheduleID")] +=
                t.records(i).asFloat("Quantity");
        return out;
    }
    // "ScheduleID EDO Unit Quantity" of ScheduleEDORes_All, in table order.
    static QStringList edoAll(PXMScheduleChartCalcToolkit &kit)
    {
        QStringList out;
        const QVTTable t = table(kit, "ScheduleEDORes_All");
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            // The three texts are filled in by one call, so a percent sign inside them is not
            // taken for a placeholder. The number is printed in short form, 10 and not 10.0, which
            // the expected strings depend on.
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.asString("ScheduleID"), r.asString("EDO"), r.asString("Unit"))
                       .arg(r.asFloat("Quantity"));
        }
        return out;
    }
};

// Members are tied to resources by a text key of code, type, name, specification, unit and price.
// Resource 1 matches one visible member in each of two groups. The factor is not part of the key,
// so the member with factor 3 is found as well.
TEST_F(ResourceSeriesTest, DimensionKeysAndIndex)
{
    const QVTRecord res = namedResource(1, 2, 12.5);
    const QVTRecord other = namedResource(2, 2, 12.5);
    PXMScheduleChartCalcToolkit kit;
    group(kit, 1);
    group(kit, 2);
    const QVTRecord a = member(kit, 11, 1, res);
    const QVTRecord b = member(kit, 12, 2, res, 3.0);
    member(kit, 13, 1, res, 1.0, false);
    QVTRecord cheaper = namedResource(3, 2, 12.51);
    // Takes over the code and name of resource 1, leaving the price, 12.51 against 12.5, as the
    // one difference that must split the keys.
    cheaper.setAsString("code", "R1");
    cheaper.setAsString("name", "res1");
    const QVTRecord c = member(kit, 14, 1, cheaper);
    // The index is built from the rows present now, so the members have to be appended first.
    kit.buildDimensionIndex();

    // an enumeration and a two-place decimal give the resource's own text
    EXPECT_EQ(memberDimensionKey(a), resourceDimensionKey(res));
    EXPECT_EQ(resourceDimensionKey(res), "[R1][2][res1][S][t][12.5]");
    EXPECT_NE(memberDimensionKey(c), memberDimensionKey(a));
    const QVTRecordList list = kit.dimensionsOfResource(res);
    ASSERT_FALSE(list.isNull());
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.at(0) == a);
    EXPECT_TRUE(list.at(1) == b);
    EXPECT_EQ(kit.dimensionsOfResource(cheaper).count(), 1);
    // A resource without a member yields a null list, not an empty one, so callers test isNull()
    // before they count.
    EXPECT_TRUE(kit.dimensionsOfResource(other).isNull());
    EXPECT_TRUE(kit.dimensionsOfResource(QVTRecord()).isNull());
    EXPECT_TRUE(dimensionsOfNoModelResource(QVTRecord(), kit.dimensionIndex()).isNull());
    EXPECT_EQ(kit.dimensionIndex().size(), 2); // groups and hidden rows are not indexed
}

// Offers the resources used by bills without model elements, and the components of mixtures among
// them, as extra rows of a choice table. Both bills use resource 2, which must still be added just
// once.
TEST_F(ResourceSeriesTest, NoModelBillResourceChoices)
{
    QVTModel m = qvtEngine().createModel(false);
    // The table starts with a row for R20 whose name and type differ from the resource used below,
    // which shows that an existing choice is recognised by its code alone.
    QVTModelPersistent(m).loadFromData(R"({"qvt":1,"mode":2,"databases":[{"name":"DB","tables":[{"name":"choice",
        "fields":[{"name":"ID","kind":0},{"name":"code"},{"name":"type","dataType":2},{"name":"name"},
        {"name":"specification"},{"name":"unit"},{"name":"market_price","dataType":7},
        {"name":"Selected","dataType":1}],"rows":[[1,"R20",1,"other name","","",0,false]]}]}]})");
    QVTTable choice = m.findTable("DB", "choice");
    appendNoModelBillResourceChoices(choice);
    EXPECT_EQ(choice.recordCount(), 1); // no bills without model elements

    for (quint64 id : {2, 7, 12, 20})
        namedResource(id, 2, 1.0);
    mixture(1, 2, 7, 0.3);
    mixture(2, 2, 12, 0.7);
    budgetFile(1, 1);
    bill(11, 1, 1.0, 1.0);
    bill(12, 1, 1.0, 1.0);
    norm(51, 11, 1.0);
    norm(52, 12, 1.0);
    usage(61, 51, 2, 1.0);
    usage(62, 52, 2, 1.0);
    usage(63, 52, 20, 1.0);
    usage(64, 52, 999, 1.0); // no resource
    task(1, "2024-03-04", "2024-03-08");
    noModelBill(0, 1, 11, 1.0);
    noModelBill(0, 1, 12, 1.0);
    noModelBill(0, 1, 99, 1.0); // no bill item
    appendNoModelBillResourceChoices(choice);
    QStringList codes;
    for (int i = 0; i < choice.recordCount(); ++i)
        codes << choice.records(i).asString("code") + (choice.records(i).asBoolean("Selected") ? "+" : "");
    // R20 is not added again, and the new rows are not selected. The mixture comes before its
    // components, and R7 before R12, so the order is not the text order of the codes.
    EXPECT_EQ(codes, (QStringList{"R20", "R2", "R7", "R12"}));
    EXPECT_EQ(choice.records(1).asString("name"), "res2");
    // A null table has to be accepted without any effect.
    appendNoModelBillResourceChoices(QVTTable());
}

// Adds quantities to the row of one member and task, multiplied by the member's factor. The
// threshold applies to the quantity before the factor: 0.0000001 creates no row although twice
// that would exceed the limit. With factor 2, adding 3 and then 4 gives 6 + 8 = 14.
TEST_F(ResourceSeriesTest, DimensionQuantitiesAccumulateAboveTheThreshold)
{
    const QVTRecord res = namedResource(1, 2, 1.0);
    PXMScheduleChartCalcToolkit kit;
    group(kit, 1);
    const QVTRecord m = member(kit, 11, 1, res, 2.0);
    struct Case
    {
        const char *name;
        QVector<double> quantities;
        bool row;
        double expected;
    } cases[] = {
        {"exactly the threshold", {0.0000001}, false, 0},
        {"just above", {0.0000002}, true, 0.0000004},
        {"factor 2 with 3 and 4", {3, 4}, true, 14},
        {"negative", {-5}, false, 0},
    };
    // Each case gets its own task id, so no case adds to the row of another.
    quint64 taskId = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (double q : c.quantities)
            kit.addDimensionQuantity(m, taskId, q);
        const QString key = QStringLiteral("11/%1").arg(taskId);
        EXPECT_EQ(bqAll(kit).contains(key), c.row);
        // When no row is expected, value() returns 0 for the absent key. The tolerance suits sums
        // as small as 4e-7; at 14 it amounts to exact equality.
        EXPECT_NEAR(bqAll(kit).value(key), c.expected, 1e-15);
        ++taskId;
    }
    // Two of the four cases create a row, so the quantities 3 and 4 went into a single one.
    EXPECT_EQ(table(kit, "ScheduleBQRes_All").recordCount(), 2);
}

// Runs the pre-calculation on a small model and checks three outcomes: rebar and concrete per
// task, resource quantities per member and task, and the daily series made from them. Tasks 3, 4
// and 5 differ from task 2 in one respect each, to show what still counts for them.
TEST_F(ResourceSeriesTest, PreCalculationOfElementsAndBills)
{
    // elements
    Edo *rebar = element(1, 2001);
    bar(rebar, 1, 1, 10.0);
    bar(rebar, 1, 1, 30.0);
    // The two bars weigh 10 + 30 = 40, so this quarter slice should give 10 kg.
    slice(rebar, 2, 0.25f);
    Edo *bare = element(3, 2002); // rebar without bars
    Edo *c1063 = element(4, 1063);
    // The concrete of this type comes from LHJDTJ and not from V: the half slice below gives 8 *
    // 0.5 = 4 m3.
    quantity(c1063, "LHJDTJ", 8.0);
    quantity(c1063, "V", 1.0);
    QMap<QString, EdoQuantity> q = c1063->getQuantity();
    // The fixture leaves the unit empty, but the result row reports it, so it is set on a copy of
    // the map and stored back.
    q["LHJDTJ"].unit = "m3";
    c1063->setQuantity(q);
    slice(c1063, 5, 0.5f);
    // Has a TJ value but is of a rebar type and without bars, so it must produce neither a
    // concrete row nor a rebar row.
    Edo *rebarTj = element(6, 2003);
    quantity(rebarTj, "TJ", 5.0);
    Edo *priced = element(7, 1000);
    quantity(priced, "V", 10.0);
    indexElements();

    // bills and resources: bill 11 of element 7 and of rebar 3
    budgetFile(1, 1);
    bill(11, 1, 10.0, 1.0);
    scope(21);
    relate(31, 21, 11, "V");
    scopeEdo(41, 21, 7);
    scope(22);
    relate(32, 22, 11, "ZL");
    // Element 3 has zero bar figures and adds nothing to the total of bill 11, which therefore
    // rests on element 7 alone. For the same reason task 1 gets no resource rows from this bill.
    scopeEdo(42, 22, 3, 1, 0.0, 0.0);
    const QVTRecord plain = namedResource(1, 1, 1.0);
    const QVTRecord mix = namedResource(2, 2, 2.0);
    const QVTRecord c7 = namedResource(7, 2, 3.0);
    const QVTRecord c12 = namedResource(12, 2, 4.0);
    mixture(1, 2, 7, 0.3);
    mixture(2, 2, 12, 0.7);
    norm(51, 11, 1.0);
    usage(61, 51, 1, 1.0);
    usage(62, 51, 2, 1.0);
    bill(13, 1, 1.0, 1.0);
    norm(53, 13, 1.0);
    usage(63, 53, 2, 1.0);

    add(main("simulate_display_plan"), 2, {{"plan_type", 2}});
    scheduled(1, "2024-03-04", "2024-03-08", 0);
    taskEdo(0, 1, 2);
    taskEdo(0, 1, 5);
    taskEdo(0, 1, 6);
    taskEdo(0, 1, 3);
    scheduled(2, "2024-03-04", "2024-03-08", 0);
    taskEdo(0, 2, 7);
    // This task's link to element 7 must not produce a share, yet its bill without model elements
    // is still counted.
    QVTRecord off = scheduled(3, "2024-03-04", "2024-03-08", 0, QString(), QString(), 0);
    taskEdo(0, 3, 7);
    noModelBill(0, 3, 13, 10.0);
    QVTRecord excluded = scheduled(4, "2024-03-04", "2024-03-08", 0);
    // Moves the task to display plan 2, whose plan type is 2. The exact key comparison below then
    // proves that task 4 gives no result at all.
    excluded.setAsUInt64("simulate_display_plan_id", 2);
    taskEdo(0, 4, 7);
    // Without dates, the task's element link brings no resource rows, but its bill without model
    // elements still enters the totals.
    scheduled(5, "", "", 0);
    taskEdo(0, 5, 7);
    noModelBill(0, 5, 13, 10.0);

    PXMScheduleChartCalcToolkit kit;
    group(kit, 100);
    group(kit, 200);
    member(kit, 101, 100, plain);
    member(kit, 201, 200, plain, 3.0);
    // A hidden member of the same resource as 101, which must receive nothing.
    member(kit, 102, 100, plain, 1.0, false);
    member(kit, 103, 100, mix);
    member(kit, 107, 100, c7);
    member(kit, 112, 100, c12);

    QStringList prompts;
    EngineProgress::setObserver([&](const QString &prompt, int value, int) {
        // Negative values are ignored and repeats of the same prompt are merged, so the list holds
        // the three stages and not every progress step.
        if (value >= 0 && prompt.startsWith("资源预计算") && (prompts.isEmpty() || prompts.last() != prompt))
            prompts << prompt;
    });
    // Reset by hand so the check below proves that the pre-calculation itself marks the series as
    // out of date.
    kit.stale = false;
    kit.preCalcResources();
    EXPECT_TRUE(kit.stale);
    EXPECT_EQ(prompts, (QStringList{"资源预计算1/3", "资源预计算2/3", "资源预计算3/3"}));

    // rebar of the slice, concrete of the 1063 slice; no concrete for a
    // rebar type, no bar row for rebar without bars
    EXPECT_EQ(edoAll(kit), (QStringList{"1 钢筋 kg 10", "1 混凝土 m3 4"}));
    // element 7 has the whole model total of bill 11: 10 units; resource
    // 1 to both visible members, the mixture only to its components; the
    // bill without model elements also credits the mixture itself
    const QMap<QString, double> expected{
        {"101/2", 10}, {"201/2", 30}, {"107/2", 3}, {"112/2", 7},
        {"103/3", 10}, {"107/3", 3},  {"112/3", 7},
        {"103/5", 10}, {"107/5", 3},  {"112/5", 7},
    };
    const QMap<QString, double> got = bqAll(kit);
    // Comparing the full key lists also rules out extra rows, such as any for the hidden member
    // 102. The amounts follow from 10 units: factor 3 makes 30 for member 201, and the mixture
    // splits into 10 * 0.3 = 3 and 10 * 0.7 = 7.
    ASSERT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NEAR(got.value(it.key()), it.value(), 1e-12);
    }
    // All four links of task 1 are kept as shares, including those of elements 3 and 6, which gave
    // no quantity.
    EXPECT_EQ(kit.taskElementShares().count("1"), 4);
    EXPECT_TRUE(kit.linkedElements().contains(7));
    EXPECT_FALSE(kit.taskElementShares().contains("3"));

    // a second run replaces the results
    kit.preCalcResources();
    EXPECT_EQ(edoAll(kit).size(), 2);
    EXPECT_EQ(bqAll(kit).size(), expected.size());
    // Quantities accumulate within a run, so without clearing the earlier rows this would read 60.
    EXPECT_NEAR(bqAll(kit).value("201/2"), 30, 1e-12);

    // the series take the task totals over their working days
    kit.setDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    kit.calcToDate(QDate(2024, 3, 31));
    const auto dims = dailyDetails(kit, "ScheduleBQRes", true);
    // Task 2 runs from Monday to Friday, five working days, so the 30 units of member 201 come to
    // 6 a day.
    EXPECT_NEAR(dims.value(QDate(2024, 3, 4)).value("201"), 6.0, 1e-6);
    EXPECT_NEAR(dims.value(QDate(2024, 3, 8)).value("103"), 2.0, 1e-6); // task 3 only: task 5 has no dates
    const auto edos = dailyDetails(kit, "ScheduleEDORes", true);
    // The 10 kg of task 1 over the same five days make 2 a day.
    EXPECT_NEAR(edos.value(QDate(2024, 3, 5)).value("钢筋/kg"), 2.0, 1e-6);
    Q_UNUSED(bare);
    Q_UNUSED(off);
}

} // namespace
