// The element index and the bill-scope lookups.
#include "QuantityFixture.h"

#include <BillScopeLookups.h>
#include <EdoIndex.h>

using namespace quantitytest;

namespace {

using IndexAndLookupsTest = QuantityFixture;

TEST_F(IndexAndLookupsTest, IndexHoldsChildrenAtEveryDepthAndTheLastWriteWins)
{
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
    EXPECT_TRUE(allEdoIndex().isEmpty());
    element(4, 1000);
    allEdoIndex().rebuildAllEdoIndex();
    EXPECT_EQ(allEdoIndex().findEdoById(1), nullptr);
    EXPECT_NE(allEdoIndex().findEdoById(4), nullptr);
}

TEST_F(IndexAndLookupsTest, ScopeRowsLeaveOutManualFlagThreeOnly)
{
    scope(21);
    struct Case
    {
        quint64 row;
        int flag;
        bool returned;
    } cases[] = {{41, 0, true}, {42, 1, true}, {43, 2, true}, {44, 3, false}, {45, 4, true}, {46, 5, true}};
    for (const Case &c : cases)
        scopeEdo(c.row, 21, 1, c.flag);
    scopeEdo(47, 21, 2, 1); // another element
    QList<quint64> rows;
    for (const QVTRecord &r : elementBillScopeRows(1))
        rows << r.id64();
    QList<quint64> expected;
    for (const Case &c : cases)
        if (c.returned)
            expected << c.row;
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(billItemKeyFieldName(), QStringLiteral("ht_bqitem_id"));
}

TEST_F(IndexAndLookupsTest, ScopeReachedTwiceGivesItsRelationsTwice)
{
    scope(21);
    scope(22);
    relate(31, 21, 11, "V");
    relate(32, 21, 12, "V");
    relate(33, 22, 13, "V");
    scopeEdo(41, 21, 1);
    scopeEdo(42, 22, 1);
    scopeEdo(43, 21, 1);
    scopeEdo(44, 99, 1); // its scope is gone
    QList<quint64> ids;
    for (const QVTRecord &r : billRelationsOfElement(1))
        ids << r.id64();
    EXPECT_EQ(ids, (QList<quint64>{31, 32, 33, 31, 32}));
    EXPECT_TRUE(elementBillRelations(5).isEmpty());
}

} // namespace
