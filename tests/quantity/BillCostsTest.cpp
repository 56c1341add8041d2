// Unit rates, resource entries and measure costs of bill items.
#include "QuantityFixture.h"

#include <BillResources.h>
#include <ElementQtyCalculator.h>
#include <MeasureCosts.h>

using namespace quantitytest;

namespace {

class BillCostsTest : public QuantityFixture
{
protected:
    // Sets the flag that refreshBillUnitRates() looks for; without it stored rates stay as they
    // are.
    QVTRecord flaggedBill(quint64 id)
    {
        QVTRecord b = bill(id, 1, 1.0, 1.0);
        b.setAsBoolean("bneed_calc_resource", true);
        return b;
    }
    // Looks the bill up again, so it shows what was stored and not what an earlier record copy
    // held.
    double rate(quint64 billId, const char *field) { return consult("bqitem").findByID64(billId).asFloat(field); }
    // Bill item 11: a norm item (usage 2) using a labour resource twice and
    // a mixture of two materials (types 2 and 5).
    QVTRecord mixtureBill()
    {
        // The shares 0.3 and 0.7 split mixture 62 into resources 63 and 64. The two usages of
        // resource 61 differ, 1.0 and 4.0, so a test can tell which one counted.
        QVTRecord b = bill(11, 1, 1.0, 1.0);
        norm(51, 11, 2.0);
        resource(61, 1, 10.0);
        resource(62, 2, 5.0);
        resource(63, 2, 1.0);
        resource(64, 5, 1.0);
        mixture(81, 62, 63, 0.3);
        mixture(82, 62, 64, 0.7);
        usage(71, 51, 61, 1.0);
        usage(72, 51, 62, 1.0);
        usage(73, 51, 61, 4.0);
        return b;
    }
};

// Norm quantity 2.0 times usage 1.25 times price 100 gives 250 in the field that belongs to the
// resource type. Labour measured in work days also yields 2.0 * 1.25 = 2.5 work days; labour in
// hours yields none. A type outside the known ones adds nothing.
TEST_F(BillCostsTest, UnitRatesFromNormsUsagesAndMixtures)
{
    struct Case
    {
        const char *name;
        int type;
        const char *unit;
        const char *field;
        double expected;
        double workDays;
    } cases[] = {
        {"labour in work days", 1, "工日", "unit_labor_rate", 250.0, 2.5},
        {"labour in hours", 1, "h", "unit_labor_rate", 250.0, 0.0},
        {"material", 2, "t", "unit_material_rate", 250.0, 0.0},
        {"machine", 3, "t", "unit_machine_rate", 250.0, 0.0},
        {"equipment", 4, "t", "unit_equipment_rate", 250.0, 0.0},
        {"primary material", 5, "t", "unit_primary_material_rate", 250.0, 0.0},
        {"other type", 9, "t", "unit_labor_rate", 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the ids 11, 51, 61 and 71, so the tables are rebuilt before each one.
        TearDown();
        SetUp();
        flaggedBill(11);
        norm(51, 11, 2.0);
        resource(61, c.type, 100.0, QString::fromUtf8(c.unit));
        usage(71, 51, 61, 1.25);
        refreshBillUnitRates(11);
        EXPECT_DOUBLE_EQ(rate(11, c.field), c.expected);
        EXPECT_DOUBLE_EQ(rate(11, "unit_work_day"), c.workDays);
        // The refresh clears the flag, so later calls keep the stored rates until something sets
        // it again.
        EXPECT_FALSE(consult("bqitem").findByID64(11).asBoolean("bneed_calc_resource"));
    }
}

TEST_F(BillCostsTest, StaleRatesStayWhileTheFlagIsClearAndMixturesCountTheirComponents)
{
    QVTRecord stale = bill(11, 1, 1.0, 1.0);
    // A recalculation would give 1 * 1 * 100 = 100; finding 7 afterwards shows that none took
    // place.
    stale.setAsFloat("unit_material_rate", 7.0);
    norm(51, 11, 1.0);
    resource(61, 2, 100.0);
    usage(71, 51, 61, 1.0);
    refreshBillUnitRates(11);
    EXPECT_DOUBLE_EQ(rate(11, "unit_material_rate"), 7.0);

    flaggedBill(12);
    norm(52, 12, 1.0);
    resource(62, 2, 1000.0); // the mixture's own price counts nowhere
    resource(63, 2, 10.0);
    resource(64, 2, 20.0);
    mixture(81, 62, 63, 0.3);
    mixture(82, 62, 64, 0.7);
    usage(72, 52, 62, 1.0);
    usage(73, 52, 61, 2.0);
    usage(74, 52, 61, 5.0); // the same resource again: the first usage wins
    refreshBillUnitRates(12);
    // The components give 3 + 14 = 17 and the first usage of resource 61 adds 200, in total 217.
    // Counting the mixture's own price would add 1000, and the second usage another 500.
    EXPECT_DOUBLE_EQ(rate(12, "unit_material_rate"), 0.3 * 10 + 0.7 * 20 + 2.0 * 100);
}

TEST_F(BillCostsTest, ResourceEntriesOfMixturesTypeFiltersAndLaterVisits)
{
    QVTRecord b = mixtureBill();
    ResourceEntryContext where;
    where.segmentId = 9;
    where.floorId = 8;
    ResourceEntryMap all;
    collectBillResources(nullptr, where, b, 3.0, 1.5, all);
    // value() returns a copy, which this const reference keeps alive to the end of the test.
    const QMap<QString, ResourceQuantityEntry> &entries = all.value(1);
    // Labour 61, mixture 62 and components 63 and 64 make four entries; the second usage of 61
    // falls on the existing key.
    ASSERT_EQ(entries.size(), 4);
    // Entry keys end in the resource id. The dash in front keeps 61 from also matching 161, and an
    // id without an entry gives a default one.
    auto find = [&](quint64 id) {
        for (const ResourceQuantityEntry &e : entries)
            if (e.key.endsWith(QStringLiteral("-%1").arg(id)))
                return e;
        return ResourceQuantityEntry();
    };
    // Norm 2 times model quantity 3 times usage 4 is 24. Entries take the last usage of a repeated
    // resource, unlike the unit rates, where the first one counts.
    EXPECT_DOUBLE_EQ(find(61).modelQuantity, 2.0 * 3.0 * 4.0); // the later visit's quantities
    // The amount follows the sliced quantity 1.5, not the model quantity: 10 * 2 * 1.5 * 4 = 120.
    EXPECT_DOUBLE_EQ(find(61).amount, 10.0 * 2.0 * 1.5 * 4.0);
    EXPECT_TRUE(find(62).hasComponents);
    EXPECT_EQ(find(63).parentKey, find(62).key);
    EXPECT_EQ(find(64).parentKey, find(62).key);
    // A component's quantity is the mixture's scaled by its share: 2 * 1.5 * 1 * 0.3 = 0.9.
    EXPECT_DOUBLE_EQ(find(63).slicedQuantity, 2.0 * 1.5 * 0.3);
    EXPECT_EQ(find(61).mixedResourceType, -1);

    const QList<int> materials = {2, 5};
    ResourceEntryMap filtered;
    collectBillResources(&materials, where, b, 3.0, 1.5, filtered);
    // Mixture 62 and component 63 have type 2 and component 64 has type 5; only the labour entry
    // drops out.
    EXPECT_EQ(filtered.value(1).size(), 3);
    for (const ResourceQuantityEntry &e : filtered.value(1))
        EXPECT_NE(e.type, 1);

    // a run gives the same entries, for other places and quantities too,
    // with or without a type filter, also when the bill item comes again
    const auto same = [](const ResourceEntryMap &a, const ResourceEntryMap &b) {
        // A failed ASSERT leaves just this lambda, which must return void for it; the calling test
        // carries on.
        ASSERT_EQ(a.value(1).keys(), b.value(1).keys());
        for (const QString &key : a.value(1).keys()) {
            const ResourceQuantityEntry &x = a.value(1).value(key), &y = b.value(1).value(key);
            EXPECT_EQ(x.parentKey, y.parentKey);
            EXPECT_EQ(x.hasComponents, y.hasComponents);
            EXPECT_EQ(x.code, y.code);
            EXPECT_DOUBLE_EQ(x.modelQuantity, y.modelQuantity);
            EXPECT_DOUBLE_EQ(x.slicedQuantity, y.slicedQuantity);
            EXPECT_DOUBLE_EQ(x.amount, y.amount);
        }
    };
    ResourceEntryContext elsewhere = where;
    elsewhere.segmentId = 3;
    ResourceEntryMap plain;
    // The expected maps are filled before the run object exists, so they hold the results obtained
    // without it.
    collectBillResources(nullptr, where, b, 3.0, 1.5, plain);
    collectBillResources(nullptr, elsewhere, b, 2.0, 0.5, plain);
    // The run is passed to no call; it takes effect by being alive. The second round meets bill
    // items that the first has already visited.
    const BillItemRun run;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ResourceEntryMap inRun, filteredInRun;
        collectBillResources(nullptr, where, b, 3.0, 1.5, inRun);
        collectBillResources(nullptr, elsewhere, b, 2.0, 0.5, inRun);
        same(inRun, plain);
        collectBillResources(&materials, where, b, 3.0, 1.5, filteredInRun);
        same(filteredInRun, filtered);
    }
}

TEST_F(BillCostsTest, ResourceEntriesThroughAnIndexAreThoseWithout)
{
    // Each call is made twice, on a plain map and on one served by an index, and the two must stay
    // equal after every step.
    QVTRecord b = mixtureBill();
    // bill item 12: the mixture and the labour resource once each
    QVTRecord c = bill(12, 1, 1.0, 1.0);
    norm(52, 12, 3.0);
    usage(74, 52, 62, 2.0);
    usage(75, 52, 61, 1.5);
    ResourceEntryContext where;
    where.segmentId = 9;
    where.floorId = 8;
    ResourceEntryContext elsewhere = where;
    elsewhere.floorId = 7;
    const QList<int> materials = {2, 5};
    // calls for places met before and new, a bill item without mixture
    // rows beside one with, with a type filter; between them a copy of
    // the map, which must keep what it held
    struct Call
    {
        const QVTRecord *bill;
        const ResourceEntryContext *where;
        double model, sliced;
        bool copyAfter;
    };
    // Bill b at the first place comes three times with different quantities, so entries that
    // already exist have to be updated through the index too.
    const Call calls[] = {{&b, &where, 3.0, 1.5, false},   {&c, &where, 1.0, 0.5, false},
                          {&b, &where, 4.0, 2.5, true},    {&b, &elsewhere, 2.0, 0.5, false},
                          {&b, &where, 7.0, 3.5, false},   {&c, &elsewhere, 6.0, 6.0, true},
                          {&c, &elsewhere, 8.0, 1.0, false}};
    // Flattens a map to key and three numbers. These are then compared exactly, without tolerance,
    // so both ways must do the same arithmetic.
    const auto values = [](const ResourceEntryMap &map) {
        QMap<QString, QVector<double>> out;
        for (const auto &entries : map)
            for (const ResourceQuantityEntry &e : entries)
                out.insert(e.key, {e.modelQuantity, e.slicedQuantity, e.amount});
        return out;
    };
    // The cast gives both list elements one type; a bare nullptr beside a pointer would not
    // compile here.
    for (const QList<int> *types : {static_cast<const QList<int> *>(nullptr), &materials}) {
        SCOPED_TRACE(types ? "filtered" : "every type");
        ResourceEntryMap plain, indexed;
        // Starts empty together with the indexed map and then stays in use across all calls of
        // this pass.
        ResourceEntryIndex index;
        QVector<QMap<QString, QVector<double>>> copiesWanted, copies;
        const BillItemRun run;
        for (const Call &call : calls) {
            collectBillResources(types, *call.where, *call.bill, call.model, call.sliced, plain);
            collectBillResources(types, *call.where, *call.bill, call.model, call.sliced, indexed, &index);
            EXPECT_EQ(values(indexed), values(plain));
            if (call.copyAfter) {
                copiesWanted.append(values(plain));
                // Qt containers share their data after a copy until one side is written. An index
                // that reached old entries directly could then change the copy as well, which the
                // doubled quantities below would reveal.
                const ResourceEntryMap copy = indexed;
                copies.append(values(copy));
                // later calls write into indexed only
                collectBillResources(types, *call.where, *call.bill, call.model * 2, call.sliced * 2, plain);
                collectBillResources(types, *call.where, *call.bill, call.model * 2, call.sliced * 2, indexed, &index);
                EXPECT_EQ(values(copy), copies.back());
            }
        }
        EXPECT_EQ(copies, copiesWanted);
        // the same index with the other types list, then over another map
        const QList<int> *otherTypes = types ? nullptr : &materials;
        // The filter changes while the index is kept, so nothing it learned under the old types
        // list may decide which resources are entered now.
        collectBillResources(otherTypes, elsewhere, c, 9.0, 9.0, plain);
        collectBillResources(otherTypes, elsewhere, c, 9.0, 9.0, indexed, &index);
        EXPECT_EQ(values(indexed), values(plain));
        ResourceEntryMap other, otherPlain;
        // Filled without the index, so that the index later meets a map whose entries it has not
        // seen.
        collectBillResources(otherTypes, where, b, 1.0, 1.0, other);
        collectBillResources(otherTypes, where, b, 1.0, 1.0, otherPlain);
        collectBillResources(otherTypes, elsewhere, c, 5.0, 5.0, other, &index);
        collectBillResources(otherTypes, elsewhere, c, 5.0, 5.0, otherPlain);
        EXPECT_EQ(values(other), values(otherPlain));
        // Using the index on the other map must not have written into this one.
        EXPECT_EQ(values(indexed), values(plain));
    }
}

TEST_F(BillCostsTest, EntryKeysOfDifferentIdTuplesStayApart)
{
    // bill 1 + norm 23 and bill 12 + norm 3 would both read "123..." unseparated
    QVTRecord first = bill(1, 1, 1.0, 1.0);
    QVTRecord second = bill(12, 1, 1.0, 1.0);
    norm(23, 1, 1.0);
    norm(3, 12, 1.0);
    resource(61, 2, 1.0);
    usage(71, 23, 61, 1.0);
    usage(72, 3, 61, 1.0);
    ResourceEntryMap out;
    // Both calls share an empty place and resource 61, so only the bill and norm item ids can tell
    // the keys apart. A clash would leave one entry instead of two.
    collectBillResources(nullptr, ResourceEntryContext(), first, 1.0, 1.0, out);
    collectBillResources(nullptr, ResourceEntryContext(), second, 2.0, 2.0, out);
    EXPECT_EQ(out.value(1).size(), 2);
    EXPECT_NE(joinKeyParts({"1", "23"}), joinKeyParts({"12", "3"}));
}

TEST_F(BillCostsTest, MeasureCostsApplyThePercentRuleAndCountEveryRow)
{
    QVTRecord b = flaggedBill(11);
    norm(51, 11, 1.0);
    resource(61, 1, 50.0);
    usage(71, 51, 61, 1.0); // RGF rate 50 after the refresh
    // The percent sign stands for a factor of 0.01, so at a labour rate of 50 this formula gives 5
    // per unit of the bill.
    add(consult("bqitem"), 91, {{"calc_expr", "RGF*10%"}, {"budget_file_id", 2}, {"code", "M91"}});
    add(consult("bqitem"), 9, {{"calc_expr", "RGF+GR"}, {"budget_file_id", 2}});
    // An incomplete formula; it has to count as 0 without spoiling the sum of the other measures.
    add(consult("bqitem"), 10, {{"calc_expr", "1+"}, {"budget_file_id", 2}});
    measure(11, 91);
    measure(11, 91);
    measure(11, 9);
    measure(11, 10);
    measure(11, 404); // no such measure item
    // The sign is replaced after a number and after a name alike.
    EXPECT_EQ(applyPercentRule("RGF*10%+CLF%"), QStringLiteral("RGF*10*0.01+CLF*0.01"));
    // two rows of item 91: 2 * 0.1 * 50 * 2; item 9: 50 * 2; item 10 fails: 0
    EXPECT_DOUBLE_EQ(measureCost(b, 2.0), 20.0 + 100.0);
    {
        // a run keeps the formulas and the refreshed rates: the same costs
        // for other quantities, a bill without measures costs nothing
        const QVTRecord fresh = flaggedBill(15); // its rates not refreshed yet
        // Norm 1, usage 1 and price 50 give a labour rate of 50, so measure item 9 costs 100 at
        // quantity 2.
        norm(52, 15, 1.0);
        usage(72, 52, 61, 1.0);
        measure(15, 9);
        const QVTRecord none = bill(13, 1, 1.0, 1.0);
        const BillItemRun run;
        for (int round = 0; round < 2; ++round) {
            // In the first round the refresh happens inside the run; the second has to reach the
            // same cost from what the run kept.
            EXPECT_DOUBLE_EQ(measureCost(fresh, 2.0), 100.0);
            EXPECT_DOUBLE_EQ(measureCost(b, 2.0), 20.0 + 100.0);
            // At quantity 0.5 the two rows of item 91 give 2 * 0.1 * 50 * 0.5 = 5 and item 9 gives
            // 25, so kept values must not include the quantity.
            EXPECT_DOUBLE_EQ(measureCost(b, 0.5), 5.0 + 25.0);
            EXPECT_DOUBLE_EQ(measureCost(none, 2.0), 0.0);
        }
    }

    QVTRecord other = bill(12, 1, 1.0, 1.0);
    // This bill is not flagged, so the rate entered by hand stays and no norm items are needed.
    other.setAsFloat("unit_labor_rate", 30.0);
    measure(12, 91);
    // Collects over two bills with a shared measure item, and over bill 404, which does not exist
    // and must add nothing.
    const auto collect = [](MeasureEntryMap &entries) {
        collectBillMeasureCosts(11, 2.0, entries);
        collectBillMeasureCosts(12, 1.0, entries);
        collectBillMeasureCosts(404, 1.0, entries);
    };
    MeasureEntryMap entries;
    collect(entries);
    {
        // a run collects the same, also when a bill item comes again
        const BillItemRun run;
        // Each round fills a fresh map, since collecting again into the old one would add to its
        // sums.
        for (int round = 0; round < 2; ++round) {
            MeasureEntryMap again;
            collect(again);
            ASSERT_EQ(again.keys(), entries.keys());
            ASSERT_EQ(again.value(2).keys(), entries.value(2).keys());
            for (const QString &key : entries.value(2).keys()) {
                const MeasureCostEntry &a = again.value(2).value(key), &e = entries.value(2).value(key);
                EXPECT_EQ(a.code, e.code);
                EXPECT_EQ(a.calcExpr, e.calcExpr);
                EXPECT_DOUBLE_EQ(a.labour, e.labour) << key.toStdString();
                EXPECT_DOUBLE_EQ(a.workDays, e.workDays) << key.toStdString();
            }
        }
    }
    ElementQtyCalculator calculator;
    evaluateMeasureEntries(entries, calculator);
    // Keys are text and sort as text, so "10" comes before "9". Item 10 keeps its entry although
    // its formula fails, while the missing item 404 has none.
    ASSERT_EQ(entries.value(2).keys(), (QStringList{"10", "9", "91"}));
    const MeasureCostEntry &m = entries.value(2).value("91");
    // Bill 11 adds rate 50 times quantity 2 for each of its two rows, 200 in all, and bill 12 adds
    // 30 * 1.
    EXPECT_DOUBLE_EQ(m.labour, 50.0 * 2 * 2 + 30.0);
    EXPECT_EQ(m.calcExpr, QStringLiteral("RGF*10*0.01"));
    // The formula is applied once to the summed labour: 230 * 0.1 = 23.
    EXPECT_DOUBLE_EQ(m.cost, (200.0 + 30.0) * 0.1);
    EXPECT_EQ(m.code, QStringLiteral("M91"));
    // Evaluating twice must not change the formula: its percent sign is already replaced, so there
    // is nothing left to rewrite.
    evaluateMeasureEntries(entries, calculator);
    EXPECT_EQ(entries.value(2).value("91").calcExpr, QStringLiteral("RGF*10*0.01"));
}

} // namespace
