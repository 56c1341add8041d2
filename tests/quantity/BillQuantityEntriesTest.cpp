// Bill-quantity entries of elements: merging by bill, segment and floor,
// summable and sliced quantities, budget kinds and entry keys.
#include "QuantityFixture.h"

#include <BillQuantityEntries.h>
#include <BillResources.h>
#include <BillScopeLookups.h>

#include <map>
#include <memory>
#include <tuple>

namespace quantitytest {

// Collects the bill quantities of single elements into two entry sets, one split by segment and
// one for the whole element, and checks how values merge, scale and sort. A test sets up bills, a
// scope and its relations, places an element in the scope with related(), and passes it to
// collect(). Both sets keep adding up over such calls, so a test that needs a fresh start resets
// them or uses its own. Resource entries come from completeEntrySet(), called after the last
// element.
class BillEntriesTest : public QuantityFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the records below go into the tables it provides.
        // Floor 12 is there for the test of colliding keys.
        QuantityFixture::SetUp();
        add(main("building"), 1, {{"name", "B1"}});
        add(main("floor"), 1, {{"name", "F1"}, {"building_id", 1}});
        add(main("floor"), 2, {{"name", "F2"}, {"building_id", 1}});
        add(main("floor"), 12, {{"name", "F12"}, {"building_id", 1}});
        budgetFile(1, 1);
    }

    // An element of type 1000 on the floor with V = value, related to the
    // bill through scope `scopeId` with the expression.
    Edo *related(EDOID id, quint64 floor, quint64 scopeId, double value)
    {
        // The element reaches a bill through its scope alone, so budgetRelate() must also link
        // that scope to a bill, otherwise collect() passes the element over.
        Edo *e = element(id, 1000);
        e->setFloor(floor);
        e->setSpecialtyName(QStringLiteral("Civil"));
        quantity(e, QStringLiteral("V"), value);
        scopeEdo(0, scopeId, id);
        return e;
    }

    bool collect(const Edo *edo, const QString &keyField = QStringLiteral("budget_bqitem_id"),
                 const BillModelTotals &totals = {})
    {
        // Indexed anew on each call, since tests often create the next element right in the
        // argument of collect().
        indexElements();
        SegmentShareRun run;
        return collectElementBillQuantities(perSegment, whole, *edo, {}, {}, keyField, totals);
    }

    QList<BillQuantityEntry> entries(const BillEntrySet &set) const
    {
        // Entries are kept in a compact form; describe() of the same set turns each one back into
        // readable texts and ids.
        QList<BillQuantityEntry> out;
        for (const BillEntry *e : set.bills.ordered())
            out += set.bills.describe(*e);
        return out;
    }

    void budgetRelate(quint64 id, quint64 scopeId, quint64 billId, const QString &expr)
    {
        // Both key fields name the same bill, so one relation serves the cost budget and the
        // contract budget alike.
        add(consult("bill_scope_relate"), id,
            {{"bill_scope_id", scopeId}, {"budget_bqitem_id", billId}, {"ht_bqitem_id", billId}, {"quantity_expr", expr}});
    }

    BillEntrySet perSegment, whole;
};

TEST_F(BillEntriesTest, SameBillSegmentAndFloorAddIntoOneEntry)
{
    bill(1, 1, 10, 3);
    scope(1);
    budgetRelate(1, 1, 1, "V");
    ASSERT_TRUE(collect(related(1, 1, 1, 4)));
    ASSERT_TRUE(collect(related(2, 1, 1, 5)));
    ASSERT_TRUE(collect(related(3, 2, 1, 7)));
    const QList<BillQuantityEntry> w = entries(whole);
    ASSERT_EQ(w.size(), 2);
    // Looked up by floor, so the check does not depend on the order of the list.
    QMap<quint64, BillQuantityEntry> byFloor;
    for (const BillQuantityEntry &e : w)
        byFloor.insert(e.floorId, e);
    EXPECT_DOUBLE_EQ(byFloor.value(1).modelQuantity, 9.0);
    EXPECT_DOUBLE_EQ(byFloor.value(1).amount, 27.0);
    EXPECT_DOUBLE_EQ(byFloor.value(2).modelQuantity, 7.0);
    EXPECT_EQ(byFloor.value(2).floorName, QStringLiteral("F2"));
    EXPECT_EQ(byFloor.value(2).buildingName, QStringLiteral("B1"));
    // The quantity of the bill itself is copied, not summed: two elements on floor 1 still give
    // 10, while their model quantities add up to 4 + 5 = 9 and the amount to 9 * 3 = 27.
    EXPECT_DOUBLE_EQ(byFloor.value(1).quantity, 10.0);
    // No segments exist here, so the split set holds the same two floors under segment 0.
    EXPECT_EQ(entries(perSegment).size(), 2);
}

TEST_F(BillEntriesTest, PassedOverElementsLeaveTheMapsUnchanged)
{
    bill(1, 1, 10, 3);
    scope(1);
    budgetRelate(1, 1, 1, "V");
    // Each case breaks one condition and keeps the others valid, so a refusal can be traced to its
    // cause.
    struct Case {
        const char *name;
        int type;
        quint64 floor;
        bool relate;
    } cases[] = {{"type 0", 0, 1, true}, {"missing floor", 1000, 99, true}, {"no relation", 1000, 1, false}};
    EDOID id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edo *e = element(++id, c.type);
        e->setFloor(c.floor);
        quantity(e, QStringLiteral("V"), 1);
        if (c.relate)
            scopeEdo(0, 1, id);
        EXPECT_FALSE(collect(e));
        // The sets are not reset between cases, so an entry left by an earlier case would also
        // fail a later one.
        EXPECT_TRUE(whole.bills.isEmpty());
        EXPECT_TRUE(perSegment.bills.isEmpty());
    }
}

TEST_F(BillEntriesTest, SummableAndSlicedQuantitiesPerSegment)
{
    // V summable, W not; the element lies 0.25 in segment 7, 0.5 in 8.
    add(main("segment"), 7, {{"name", "S7"}});
    add(main("segment"), 8, {{"name", "S8"}});
    sql("INSERT INTO sliced_edo VALUES (1, 0.25), (2, 0.5)");
    // Each row links element 1 to a segment and points to the sliced_edo row with its share. The
    // shares add up to 0.75, and the remaining 0.25 is collected under segment 0.
    sql("INSERT INTO segment_edo VALUES (1, 1, 7, 1), (2, 1, 8, 2)");
    bill(1, 1, 10, 2);
    bill(2, 1, 10, 2);
    scope(1);
    budgetRelate(1, 1, 1, "V");
    budgetRelate(2, 1, 2, "W");
    Edo *e = related(1, 1, 1, 8);
    quantity(e, QStringLiteral("W"), 8);
    indexElements();
    SegmentShareRun run;
    // Element type and quantity name, joined by two hyphens. W is absent from the list and is
    // therefore not summable.
    const QStringList keys = {QStringLiteral("1000--V")};
    ASSERT_TRUE(collectElementBillQuantities(perSegment, whole, *e, keys, {}, QStringLiteral("budget_bqitem_id"), {}));
    // With V = W = 8 the shares 0.25, 0.5 and 0.25 give 2, 4 and 2. The sliced quantity is scaled
    // for both bills, the model quantity just for V. The amount follows the sliced one, so the
    // segments of a bill never add up to more than the element.
    struct Expect {
        quint64 bill, segment;
        double model, sliced;
    } cases[] = {
        {1, 7, 2, 2}, {1, 8, 4, 4}, {1, 0, 2, 2}, // summable: scaled in both
        {2, 7, 8, 2}, {2, 8, 8, 4}, {2, 0, 8, 2}, // not summable: full model quantity
    };
    const QList<BillQuantityEntry> seg = entries(perSegment);
    ASSERT_EQ(seg.size(), 6);
    for (const Expect &c : cases) {
        SCOPED_TRACE(testing::Message() << "bill " << c.bill << " segment " << c.segment);
        auto it = std::find_if(seg.begin(), seg.end(),
                               [&](const BillQuantityEntry &x) { return x.billId == c.bill && x.segmentId == c.segment; });
        ASSERT_NE(it, seg.end());
        EXPECT_DOUBLE_EQ(it->modelQuantity, c.model);
        EXPECT_DOUBLE_EQ(it->slicedModelQuantity, c.sliced);
        EXPECT_DOUBLE_EQ(it->amount, 2 * c.sliced);
        // The part outside the segments carries no specialty, neither name nor id.
        EXPECT_EQ(it->specialtyName, c.segment ? QStringLiteral("Civil") : QString());
        EXPECT_EQ(it->specialtyId, c.segment ? 1u : 0u);
        EXPECT_EQ(it->segmentName, c.segment == 7 ? QStringLiteral("S7") : c.segment == 8 ? QStringLiteral("S8") : QString());
    }
    const QList<BillQuantityEntry> w = entries(whole);
    // The whole set ignores segments: one entry for each bill, with the full 8.
    ASSERT_EQ(w.size(), 2);
    for (const BillQuantityEntry &x : w) {
        EXPECT_EQ(x.segmentId, 0u);
        EXPECT_TRUE(x.specialtyName.isEmpty());
        EXPECT_DOUBLE_EQ(x.modelQuantity, 8.0);
    }
}

TEST_F(BillEntriesTest, ContractBudgetSharesTheBillByItsModelTotal)
{
    bill(1, 1, 10, 3);
    bill(2, 1, 10, 3);
    scope(1);
    budgetRelate(1, 1, 1, "V");
    // Bill 2 is related under the contract key alone, so the cost budget case must not produce an
    // entry for it.
    add(consult("bill_scope_relate"), 2, {{"bill_scope_id", 1}, {"ht_bqitem_id", 2}, {"quantity_expr", "V"}});
    Edo *e = related(1, 1, 1, 4);
    // The contract share is bill quantity * value / total: 10 * 4 / 16 = 2.5 for bill 1 and 10 * 4
    // / 8 = 5 for bill 2. A bill without a total keeps its entry, with 0. The cost budget takes
    // the value 4 as it is, even though a total is passed.
    struct Case {
        const char *name, *key;
        BillModelTotals totals;
        QMap<quint64, double> model;
    } cases[] = {
        {"contract, total 16", "ht_bqitem_id", {{1, 16.0}, {2, 8.0}}, {{1, 2.5}, {2, 5.0}}},
        {"contract, missing total gives a zero entry", "ht_bqitem_id", {{1, 16.0}}, {{1, 2.5}, {2, 0.0}}},
        {"cost budget: evaluated as is", "budget_bqitem_id", {{1, 16.0}}, {{1, 4.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // collect() adds to what is there, so without the reset the second case would see the sums
        // of both.
        perSegment = whole = BillEntrySet();
        ASSERT_TRUE(collect(e, QLatin1String(c.key), c.totals));
        const QList<BillQuantityEntry> w = entries(whole);
        ASSERT_EQ(w.size(), c.model.size());
        for (const BillQuantityEntry &x : w) {
            EXPECT_DOUBLE_EQ(x.modelQuantity, c.model.value(x.billId)) << x.billId;
            EXPECT_DOUBLE_EQ(x.amount, 3 * c.model.value(x.billId));
        }
    }
}

TEST_F(BillEntriesTest, KeysThatWouldCollideWithoutSeparatorStayApart)
{
    // Bill 1 / segment 0 / floor 12 and bill 10 / segment 1 / floor 2 run
    // together as "1012" without a separator; equal texts otherwise.
    add(main("segment"), 1, {{"name", "S1"}});
    // A share of 1.0 puts element 2 wholly into segment 1. Nothing remains for segment 0, which is
    // why exactly two entries are expected.
    sql("INSERT INTO sliced_edo VALUES (1, 1.0)");
    sql("INSERT INTO segment_edo VALUES (1, 2, 1, 1)");
    for (quint64 id : {1, 10})
        add(consult("bqitem"), id, {{"budget_file_id", 1}, {"code", "X"}, {"quantity", 1.0}, {"price", 1.0}});
    scope(1);
    scope(2);
    budgetRelate(1, 1, 1, "V");
    budgetRelate(2, 2, 10, "V");
    ASSERT_TRUE(collect(related(1, 12, 1, 3)));
    ASSERT_TRUE(collect(related(2, 2, 2, 5)));
    const QList<BillQuantityEntry> seg = entries(perSegment);
    ASSERT_EQ(seg.size(), 2);
    EXPECT_NE(seg.at(0).billId, seg.at(1).billId);
}

// Entries are listed by budget file, then as their joined key texts sort:
// ids compare as decimal texts ("10" before "2"), an id ending before a
// longer one, and the expression last.
TEST(BillEntryMapTest, ListsByBudgetFileThenJoinedKeyTexts)
{
    struct Key
    {
        quint64 file, bill, segment, floor;
        const char *expression;
    };
    // Two keys occur twice, bill 10 and bill 1 with segment 2, floor 3 and "V", so 15 keys make 13
    // entries. The segments of bill 1 have to come as 1, 12, 2, and its floors in segment 2 as 20
    // before 3.
    const Key keys[] = {
        {1, 2, 0, 3, "V"},    {1, 10, 0, 3, "V"},  {2, 5, 1, 3, "V"},    {1, 1, 12, 3, "V"},  {1, 1, 2, 3, "V"},
        {1, 1, 2, 20, "V"},   {1, 1, 2, 3, "V*2"}, {1, 1, 2, 3, "2*V"},  {1, 9, 0, 3, "V"},   {2, 40, 0, 0, "V"},
        {1, 1, 1, 3, "V+W"},  {1, 10, 0, 3, "V"},  {2, 5, 0, 100, "V"},  {2, 5, 0, 11, "V"},  {1, 1, 2, 3, "V"},
    };
    BillEntryMap map;
    QMap<QString, QPair<quint64, QString>> expected; // (file, joined texts) -> (bill, expression)
    for (const Key &k : keys) {
        const QString expression = QString::fromLatin1(k.expression);
        // The texts depend on the bill alone, so they never decide the order between two keys of
        // the same bill.
        const QString code = QStringLiteral("C%1").arg(k.bill);
        // Parts are registered one by one, and the entry is then found by their slots; the
        // expression gets an id of its own.
        const size_t bill = map.billSlot(k.bill, [&] {
            BillItemTexts t;
            t.file = k.file;
            t.code = t.name = t.feature = t.unit = code;
            return t;
        });
        BillEntryElement element;
        element.floorId = k.floor;
        BillEntry &e = map.entryIn(bill, map.segmentSlot(k.segment, QString()), map.elementSlot(element),
                                   map.expressionId(expression));
        // Adding 1 on each visit turns the quantity into a count of how often the key was met,
        // checked at the end.
        e.modelQuantity += 1;
        const QString joined = joinKeyParts({QString::number(k.bill), QString::number(k.segment),
                                             QString::number(k.floor), code, code, code, code, expression});
        // QMap sorts its keys as texts, which gives the expected order. The file number leads as
        // text too, which works as long as the files here have one digit.
        expected.insert(QStringLiteral("%1|").arg(k.file) + joined, qMakePair(k.bill, expression));
    }
    QList<BillQuantityEntry> listed;
    for (const BillEntry *e : map.ordered())
        listed += map.describe(*e);
    ASSERT_EQ(listed.size(), expected.size());
    EXPECT_EQ(map.size(), expected.size());
    int i = 0;
    // Walks the sorted map and the list side by side; the equal sizes asserted above keep the
    // index within the list.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it, ++i) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(listed[i].billId, it->first);
        EXPECT_EQ(listed[i].quantityExpr, it->second);
        EXPECT_EQ(listed[i].code, QStringLiteral("C%1").arg(it->first));
    }
    // a key met again adds into its entry
    for (const BillQuantityEntry &e : listed)
        EXPECT_DOUBLE_EQ(e.modelQuantity, e.billId == 10 || (e.billId == 1 && e.segmentId == 2 && e.floorId == 3
                                                              && e.quantityExpr == QLatin1String("V"))
                                              ? 2.0
                                              : 1.0);
}

// A resource entry is added once the set is complete, as collecting after
// every element would leave it: the texts of the first element that met
// its bill item, segment and floor, the sums of the bill entry met last.
TEST_F(BillEntriesTest, ResourcesTakeTheFirstElementAndTheEntryMetLast)
{
    // The chain to the resource: bill 1 has norm item 50, and usage 80 gives that item 2.0 of
    // resource 70, whose price is 5.0. The two relations make two bill entries, as their
    // expressions differ.
    bill(1, 1, 10, 3);
    scope(1);
    budgetRelate(1, 1, 1, "V");
    budgetRelate(2, 1, 1, "2*V");
    norm(50, 1, 1.0);
    resource(70, 1, 5.0);
    usage(80, 50, 70, 2.0);
    Edo *first = related(1, 1, 1, 4);
    Edo *second = related(2, 1, 1, 5);
    // Differs from the first element's "Civil", so the check below can tell whose texts the
    // resource entry took.
    second->setSpecialtyName(QStringLiteral("Other"));
    ASSERT_TRUE(collect(first));
    ASSERT_TRUE(collect(second));
    // Has to follow the last collect(): the entry is built from the finished sums, 18 for "2*V"
    // after both elements.
    completeEntrySet(whole);
    QList<ResourceQuantityEntry> found;
    for (const auto &entries : whole.resources)
        for (const ResourceQuantityEntry &e : entries)
            found << e;
    // Two bill entries lead to the same resource, but just one resource entry results. It gives 2
    // * 18 = 36, without the 9 of the "V" entry added in.
    ASSERT_EQ(found.size(), 1);
    // the relations are met in their order: "2*V" last, 2 * (4 + 5)
    EXPECT_DOUBLE_EQ(found.at(0).modelQuantity, 2.0 * 18.0);
    EXPECT_DOUBLE_EQ(found.at(0).amount, 5.0 * 2.0 * 18.0);
    EXPECT_EQ(found.at(0).specialtyName, QStringLiteral("Civil"));
    EXPECT_EQ(found.at(0).floorName, QStringLiteral("F1"));
    // a second completion adds nothing twice
    completeEntrySet(whole);
    EXPECT_EQ(whole.resources.value(1).size(), 1);
    EXPECT_DOUBLE_EQ(whole.resources.value(1).first().modelQuantity, 2.0 * 18.0);
}

TEST_F(BillEntriesTest, RebarBillsWithEqualTextsKeepTheirOwnPrice)
{
    // Nothing but id and price differs, so entries merged by their texts would lose one of the
    // prices.
    add(consult("bqitem"), 1, {{"budget_file_id", 1}, {"code", "R"}, {"quantity", 1.0}, {"price", 2.0}});
    add(consult("bqitem"), 2, {{"budget_file_id", 1}, {"code", "R"}, {"quantity", 1.0}, {"price", 5.0}});
    scope(1);
    budgetRelate(1, 1, 1, "ZL");
    budgetRelate(2, 1, 2, "ZL");
    Edo *e = element(1, 2000);
    // The rebar values come from the scope row, not from the element: "ZL" reads 3.0, which costs
    // 3 * 2 = 6 for bill 1 and 3 * 5 = 15 for bill 2.
    scopeEdo(0, 1, 1, 1, 3.0, 4.0);
    ASSERT_TRUE(collect(e));
    const QList<BillQuantityEntry> w = entries(whole);
    ASSERT_EQ(w.size(), 2);
    for (const BillQuantityEntry &x : w) {
        EXPECT_DOUBLE_EQ(x.modelQuantity, 3.0);
        EXPECT_DOUBLE_EQ(x.slicedModelQuantity, 3.0);
        EXPECT_DOUBLE_EQ(x.amount, x.billId == 1 ? 6.0 : 15.0);
    }
}

TEST_F(BillEntriesTest, EachRelationTakesItsExpressionsValueWithOrWithoutTheOpenRun)
{
    // V summable, W not; element 1 lies 0.25 in segment 7 and 0.5 in 8.
    // Bills 1 and 3 share an expression with another in between; the rebar
    // element 2 has two scope rows with their own bars, "ZL" met on both.
    add(main("segment"), 7, {{"name", "S7"}});
    add(main("segment"), 8, {{"name", "S8"}});
    sql("INSERT INTO sliced_edo VALUES (1, 0.25), (2, 0.5)");
    sql("INSERT INTO segment_edo VALUES (1, 1, 7, 1), (2, 1, 8, 2)");
    BillModelTotals totals;
    // With quantity and total both 10 the contract share equals the evaluated value, so one table
    // of expected values fits both budget kinds.
    for (quint64 b = 1; b <= 6; ++b) {
        bill(b, 1, 10, double(b));
        totals.insert(b, 10.0); // the contract share is the whole quantity
    }
    for (quint64 id : {1, 2, 3})
        scope(id);
    const struct
    {
        quint64 scope, bill;
        const char *expression;
    } relations[] = {{1, 1, "V"}, {1, 2, "2*V+W"}, {1, 3, "V"}, {1, 4, "W"},
                     {2, 5, "ZL"}, {3, 5, "ZL"}, {3, 6, "ZL+DJSL"}};
    quint64 relation = 0;
    for (const auto &r : relations)
        budgetRelate(++relation, r.scope, r.bill, QLatin1String(r.expression));
    Edo *e = related(1, 1, 1, 8);
    quantity(e, QStringLiteral("W"), 8);
    Edo *rebar = element(2, 2000);
    scopeEdo(0, 2, 2, 1, 3.0, 4.0);
    scopeEdo(0, 3, 2, 1, 5.0, 6.0);
    indexElements();
    const QStringList keys = {QStringLiteral("1000--V")};
    // (whole, bill, segment) -> model and sliced quantities; the rest of
    // element 1 outside the segments (0.25) goes to segment 0, the rebar
    // element lies in none
    using Key = std::tuple<bool, quint64, quint64>;
    // Holds 20 keys: bills 1 to 4 in three segments and bills 5 and 6 in segment 0 make 14, and
    // the whole set adds one for each of the six bills.
    std::map<Key, std::pair<double, double>> expected;
    for (const auto &[whole, segment, s] : {std::tuple<bool, quint64, double>{false, 0, 0.25}, {false, 7, 0.25},
                                            {false, 8, 0.5}, {true, 0, 1.0}}) {
        expected[{whole, 1, segment}] = {8 * s, 8 * s};
        // Just the V part shrinks with the share. In segment 8 the model quantity is 2 * 4 + 8 =
        // 16, while the sliced one is (16 + 8) * 0.5 = 12.
        expected[{whole, 2, segment}] = {16 * s + 8, 24 * s};
        expected[{whole, 3, segment}] = {8 * s, 8 * s};
        expected[{whole, 4, segment}] = {8, 8 * s};
        expected[{whole, 5, 0}] = {8, 8};   // ZL of both rows: 3 + 5
        expected[{whole, 6, 0}] = {11, 11}; // the second row's ZL + DJSL
    }
    struct Case
    {
        const char *name;
        const char *keyField;
        bool inRun;
    } cases[] = {{"cost budget", "budget_bqitem_id", false},
                 {"contract budget", "ht_bqitem_id", false},
                 {"contract budget in a run", "ht_bqitem_id", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the condition so that the run stays open until both elements are
        // collected. It ends with the case, so the next one starts without it.
        std::unique_ptr<BillScopeRun> run;
        if (c.inRun) {
            run = std::make_unique<BillScopeRun>(1 << 20);
            // The case is meant to cover the indexed way, so it stops here if the run has no
            // index.
            ASSERT_TRUE(run->indexed());
        }
        SegmentShareRun shares;
        // Local sets for each case, as quantities would otherwise add up from one case to the
        // next.
        BillEntrySet segments, all;
        const QString key = QLatin1String(c.keyField);
        const BillModelTotals none;
        // Totals belong to the contract key; the cost budget gets an empty map and must do
        // without.
        const BillModelTotals &t = key == QLatin1String("ht_bqitem_id") ? totals : none;
        ASSERT_TRUE(collectElementBillQuantities(segments, all, *e, keys, {}, key, t));
        ASSERT_TRUE(collectElementBillQuantities(segments, all, *rebar, keys, {}, key, t));
        std::map<Key, std::pair<double, double>> got;
        for (const BillEntrySet *set : {&segments, &all})
            for (const BillEntry *entry : set->bills.ordered()) {
                const BillQuantityEntry d = set->bills.describe(*entry);
                got[{set == &all, d.billId, d.segmentId}] = {d.modelQuantity, d.slicedModelQuantity};
            }
        // The loop below looks up expected keys alone, so an entry too many is noticed here.
        ASSERT_EQ(got.size(), expected.size());
        for (const auto &[key, value] : expected) {
            SCOPED_TRACE(testing::Message() << (std::get<0>(key) ? "whole" : "per segment") << ", bill "
                                            << std::get<1>(key) << ", segment " << std::get<2>(key));
            ASSERT_EQ(got.count(key), 1u);
            EXPECT_DOUBLE_EQ(got[key].first, value.first);
            EXPECT_DOUBLE_EQ(got[key].second, value.second);
        }
    }
}

} // namespace quantitytest
