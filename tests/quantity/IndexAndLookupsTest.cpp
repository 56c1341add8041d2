// The element index and the bill-scope lookups.
#include "QuantityFixture.h"

#include <BillScopeLookups.h>
#include <EdoIndex.h>

#include <memory>

using namespace quantitytest;

namespace {

using IndexAndLookupsTest = QuantityFixture;

TEST_F(IndexAndLookupsTest, IndexHoldsChildrenAtEveryDepthAndTheLastWriteWins)
{
    // Only the top element comes from the fixture's helper. The two below it are merely linked by
    // addChild, so finding id 3 proves that the index walks down more than one level.
    Edo *top = element(1, 1000);
    Edo *child = new Edo(2, 0);
    Edo *grandchild = new Edo(3, 0);
    top->addChild(child);
    child->addChild(grandchild);
    Edo *listed = element(7, 1000);
    Edo *sameIdChild = new Edo(7, 0);
    Edo *other = element(8, 1000);
    other->addChild(sameIdChild);
    indexElements();
    EdoIndex &index = allEdoIndex();
    EXPECT_EQ(index.findEdoById(3), grandchild);
    EXPECT_EQ(index.findEdoById(2), child);
    // hash order decides which of the two writes of id 7 came last; either
    // way the entry is one of them and there is exactly one
    EXPECT_TRUE(index.findEdoById(7) == listed || index.findEdoById(7) == sameIdChild);
    EXPECT_EQ(index.count(7), 1);
    EXPECT_EQ(index.findEdoById(99), nullptr);
    // These three were created with new in this test and are freed here, after the last lookup,
    // because the index hands out plain pointers to them.
    delete child;
    delete grandchild;
    delete sameIdChild;
}

TEST_F(IndexAndLookupsTest, RebuildDropsRemovedIdsAndUnloadEmptiesTheIndex)
{
    element(1, 1000);
    element(2, 1000);
    indexElements();
    ASSERT_NE(allEdoIndex().findEdoById(2), nullptr);
    // a new element is not seen before a rebuild
    element(3, 1000);
    EXPECT_EQ(allEdoIndex().findEdoById(3), nullptr);
    allEdoIndex().rebuildAllEdoIndex();
    EXPECT_NE(allEdoIndex().findEdoById(3), nullptr);
    // unloading the elements empties the index before anyone reads freed ones
    manager->clear();
    // No rebuild is called in between: clearing the manager alone must empty the index.
    EXPECT_TRUE(allEdoIndex().isEmpty());
    element(4, 1000);
    allEdoIndex().rebuildAllEdoIndex();
    // Id 1 was indexed before the clear, so its absence shows that the rebuild starts from the
    // present elements and brings nothing back.
    EXPECT_EQ(allEdoIndex().findEdoById(1), nullptr);
    EXPECT_NE(allEdoIndex().findEdoById(4), nullptr);
}

// The lookups answer alike through the filters and through a run's
// indexes.
std::unique_ptr<BillScopeRun> lookupRun(bool indexed)
{
    // Without a run the lookups go through the filters, so callers can use one loop body for both
    // ways. The caller has to hold the returned pointer for as long as the indexes should serve.
    if (!indexed)
        return nullptr;
    // A run builds indexes only if the announced number of lookups is large beside the rows; 1 <<
    // 20, about a million, is far above the few rows of these tests.
    auto run = std::make_unique<BillScopeRun>(1 << 20);
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded and the
    // test goes on.
    EXPECT_TRUE(run->indexed());
    return run;
}

TEST_F(IndexAndLookupsTest, ScopeRowsLeaveOutManualFlagThreeOnly)
{
    scope(21);
    // The rows differ only in their flag, so a row left out can be put down to the flag alone.
    struct Case
    {
        quint64 row;
        int flag;
        bool returned;
    } cases[] = {{41, 0, true}, {42, 1, true}, {43, 2, true}, {44, 3, false}, {45, 4, true}, {46, 5, true}};
    for (const Case &c : cases)
        scopeEdo(c.row, 21, 1, c.flag);
    scopeEdo(47, 21, 2, 1); // another element
    QList<quint64> expected;
    // Keeps the order of insertion, 41, 42, 43, 45, 46; the comparison of lists below therefore
    // checks the order of the rows too.
    for (const Case &c : cases)
        if (c.returned)
            expected << c.row;
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed);
        const auto run = lookupRun(indexed);
        QList<quint64> rows;
        for (const QVTRecord &r : elementBillScopeRows(1))
            rows << r.id64();
        EXPECT_EQ(rows, expected);
        EXPECT_TRUE(elementBillScopeRows(3).isEmpty());
    }
    EXPECT_EQ(billItemKeyFieldName(), QStringLiteral("ht_bqitem_id"));
}

// Element 1 has four rows: 41 and 43 lead to scope 21, 42 to scope 22 and 44 to a scope that does
// not exist. Scope 21 brings relations 31 and 32 each time, scope 22 brings 33, and row 44
// nothing, hence 31, 32, 33, 31, 32.
TEST_F(IndexAndLookupsTest, ScopeReachedTwiceGivesItsRelationsTwice)
{
    scope(21);
    scope(22);
    relate(31, 21, 11, "V");
    relate(32, 21, 12, "V*2");
    relate(33, 22, 13, "V");
    scopeEdo(41, 21, 1, 1, 2.5, 3);
    scopeEdo(42, 22, 1);
    scopeEdo(43, 21, 1);
    scopeEdo(44, 99, 1); // its scope is gone
    bill(11, 1, 10.0, 1.0);
    bill(12, 1, 10.0, 1.0); // bill 13 is gone
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed);
        const auto run = lookupRun(indexed);
        QList<quint64> ids;
        for (const QVTRecord &r : billRelationsOfElement(1))
            ids << r.id64();
        EXPECT_EQ(ids, (QList<quint64>{31, 32, 33, 31, 32}));
        // These ids are read from the relations, so 13 appears although its bill item is gone. The
        // record lookup below gives a null record with id 0 in the same place.
        EXPECT_EQ(elementBillIds(1), (QVector<quint64>{11, 12, 13, 11, 12}));
        QList<quint64> bills;
        for (const QVTRecord &r : billRelationsOfElement(1))
            bills << relationBillItem(r, billItemKeyFieldName()).id64();
        EXPECT_EQ(bills, (QList<quint64>{11, 12, 0, 11, 12}));
        EXPECT_TRUE(elementBillRelations(5).isEmpty());
        EXPECT_TRUE(elementBillIds(5).isEmpty());
        QList<int> perRow;
        for (const QVTRecord &row : elementBillScopeRows(1))
            perRow << scopeRowRelations(row).count();
        EXPECT_EQ(perRow, (QList<int>{2, 1, 2, 0}));
        // a run reads each relation once, as the lookups by record find it
        std::vector<BillRelation> ofRun;
        // The return value tells whether a run with indexes answered, not whether anything was
        // found; without one the vector stays empty.
        EXPECT_EQ(elementBillRelationsOfRun(1, ofRun), indexed);
        // the same relations by scope row, with the row's bars
        std::vector<ScopeRowRelation> byRow;
        EXPECT_EQ(elementScopeRowRelationsOfRun(1, byRow), indexed);
        if (!indexed) {
            EXPECT_TRUE(ofRun.empty());
            EXPECT_TRUE(byRow.empty());
            continue;
        }
        QList<quint64> rowBills;
        QList<double> bars;
        for (const ScopeRowRelation &r : byRow) {
            rowBills << r.relation.bill->id64();
            bars << r.barNumber << r.barQuantity;
        }
        EXPECT_EQ(rowBills, bills);
        // Pairs of bar number and bar quantity per relation. Row 41 has 3 and 2.5 and yields two
        // relations, so the pair comes twice; the other rows have no bars and give zeros.
        EXPECT_EQ(bars, (QList<double>{3, 2.5, 3, 2.5, 0, 0, 0, 0, 0, 0}));
        QList<quint64> runBills, runIds;
        QStringList texts, expected;
        QList<double> quantities, prices;
        for (const BillRelation &r : ofRun) {
            runBills << r.bill->id64();
            runIds << r.billId;
            texts << *r.expression;
            // Quantity and price are asked only of an existing bill item; -1 marks the gone one,
            // as no bill item here has that value.
            quantities << (r.bill->isNull() ? -1.0 : r.billQuantity());
            prices << (r.bill->isNull() ? -1.0 : r.billPrice());
        }
        for (const QVTRecord &r : billRelationsOfElement(1))
            expected << relationExpression(r);
        EXPECT_EQ(runBills, bills);
        // Unlike elementBillIds, the run's billId is 0 for a gone bill item, not the 13 stored in
        // the relation.
        EXPECT_EQ(runIds, bills);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(texts, (QStringList{"V", "V*2", "V", "V", "V*2"}));
        EXPECT_EQ(quantities, (QList<double>{10.0, 10.0, -1.0, 10.0, 10.0}));
        EXPECT_EQ(prices, (QList<double>{1.0, 1.0, -1.0, 1.0, 1.0}));
        // Entries 0 and 3 both stem from relation 31. Pointers are compared here, so the two must
        // share one text and one bill record, not equal copies.
        EXPECT_EQ(ofRun[0].expression, ofRun[3].expression); // one text per relation row
        EXPECT_EQ(ofRun[0].bill, ofRun[3].bill);
        // Element 5 has no rows, yet the run answers with true, and it must clear the five entries
        // left in the vector by the call before.
        EXPECT_TRUE(elementBillRelationsOfRun(5, ofRun));
        EXPECT_TRUE(ofRun.empty());
    }
}

TEST_F(IndexAndLookupsTest, RunsNestAndATableChangedInARunIsReadAgain)
{
    scope(21);
    relate(31, 21, 11, "V");
    scopeEdo(41, 21, 1);
    {
        BillScopeRun outer(1 << 20);
        ASSERT_TRUE(outer.indexed());
        {
            BillScopeRun inner(1 << 20);
            EXPECT_FALSE(inner.indexed()); // the outer run's indexes serve
        }
        EXPECT_EQ(elementBillRelations(1).count(), 1);
        // Added while the outer run is open and its index already used: the next lookup must count
        // 2, not repeat the 1 it gave before.
        scopeEdo(42, 21, 1);
        EXPECT_EQ(elementBillRelations(1).count(), 2);
    }
    // few lookups beside the rows: no indexes
    for (int i = 0; i < 40; ++i)
        scopeEdo(100 + quint64(i), 21, 2);
    // One announced lookup does not pay for indexing over 40 rows, so the run declines and the
    // count below comes through the filters: 40 rows times the one relation of scope 21.
    BillScopeRun few(1);
    EXPECT_FALSE(few.indexed());
    EXPECT_EQ(elementBillRelations(2).count(), 40);
}

// A run's indexes are kept for the next run while the tables stay as they
// were: a change made between two runs, also one that keeps every row
// count, is read by the second.
TEST_F(IndexAndLookupsTest, IndexesKeptBetweenRunsReadEveryChangeMadeSince)
{
    struct Case
    {
        const char *change;
        QStringList texts;   // of the element's relations in the second run
        QList<quint64> bills; // their bill items (0: gone)
    } cases[] = {
        {"none", {"V"}, {11}},
        {"expression edited", {"V*3"}, {11}},
        {"bill item relinked", {"V"}, {12}},
        {"bill item removed", {"V"}, {0}},
        {"element row moved to another element", {}, {}},
        {"element row added", {"V", "V"}, {11, 11}},
    };
    quint64 base = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // All cases write to the same tables, so each takes its own block of ids: the second uses
        // element 2000, scope 2021, relation 2031 and bill items 2011 and 2012. Rows left by
        // earlier cases then can't be reached.
        base += 1000;
        const EDOID edo = base;
        const quint64 scopeId = base + 21;
        // Shifts an id into the block of the case but leaves 0 alone, since 0 stands for a gone
        // bill item in the expected lists.
        const auto billOf = [&](quint64 id) { return id ? base + id : 0; };
        scope(scopeId);
        QVTRecord relation = relate(base + 31, scopeId, billOf(11), "V");
        QVTRecord row = scopeEdo(base + 41, scopeId, edo);
        const QVTRecord first = bill(billOf(11), 1, 10.0, 1.0);
        bill(billOf(12), 1, 20.0, 2.0);
        std::vector<BillRelation> ofRun;
        {
            // The block ends the first run before the edit. It has to look something up first, so
            // that there are indexes to keep and possibly go stale.
            BillScopeRun run(1 << 20);
            ASSERT_TRUE(run.indexed());
            ASSERT_TRUE(elementBillRelationsOfRun(edo, ofRun));
            ASSERT_EQ(ofRun.size(), size_t(1));
            EXPECT_EQ(ofRun[0].billId, billOf(11));
        }
        // The name of the case selects the edit, and a name without a branch, such as "none",
        // changes nothing. Relinking, moving and editing keep every row count, so counting rows
        // would not reveal them.
        const QString change = QLatin1String(c.change);
        if (change == QLatin1String("expression edited"))
            relation.setAsString(QStringLiteral("quantity_expr"), QStringLiteral("V*3"));
        else if (change == QLatin1String("bill item relinked"))
            relation.setAsUInt64(billItemKeyFieldName(), billOf(12));
        else if (change == QLatin1String("bill item removed"))
            consult(QStringLiteral("bqitem")).remove(first);
        else if (change == QLatin1String("element row moved to another element"))
            row.setAsUInt64(QStringLiteral("edo_id"), edo + 1);
        else if (change == QLatin1String("element row added"))
            scopeEdo(base + 42, scopeId, edo);
        BillScopeRun run(1 << 20);
        ASSERT_TRUE(run.indexed());
        // Also true for the moved row, where the element has no relations left and both lists must
        // come out empty.
        ASSERT_TRUE(elementBillRelationsOfRun(edo, ofRun));
        QStringList texts;
        QList<quint64> bills;
        for (const BillRelation &r : ofRun) {
            texts << *r.expression;
            bills << r.billId;
        }
        EXPECT_EQ(texts, c.texts);
        QList<quint64> expected;
        for (quint64 b : c.bills)
            expected << billOf(b);
        EXPECT_EQ(bills, expected);
    }
}

} // namespace
