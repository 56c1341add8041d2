/*
 * Checks how a tree of buildings with floors and site files with sites is built, ordered, ticked
 * and rebuilt. The fixture supplies four small tables through a project table source, and the
 * tests call refresh to read them into the tree. Ticks are then compared as sets of leaf ids,
 * because the items themselves are replaced by a refresh and only the ids can be matched across
 * it.
 */
#include "BuildFloorTreeWidget.h"
#include "IntegrationTables.h"
#include "TableFixture.h"

#include <QTreeWidgetItemIterator>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

namespace {

// Buildings with floors and site files with sites, as the project holds them.
class BuildFloorTree : public ::testing::Test
{
protected:
    // The records are entered out of order on purpose: the building with order 9999 comes first,
    // floor 2F before 1F, and site 72 before site 71. A tree that ignored the order fields would
    // show it.
    void SetUp() override
    {
        buildings = m.addTable("building", {{"name", qdtString}, {"order_no", qdtInteger}});
        floors = m.addTable("floor", {{"name", qdtString}, {"order_no", qdtInteger}, {"building_id", qdtUInt64}});
        siteFiles = m.addTable("site_file", {{"name", qdtString}, {"order_no", qdtInteger}});
        sites = m.addTable("site", {{"name", qdtString}, {"site_file_id", qdtUInt64}});
        m.ready();
        // The source reads this fixture's tables, so it is valid only until TearDown removes it.
        // An unknown name gives a null table.
        setProjectTableSource([this](const QString &name) {
            for (const QVTTable &t : {buildings, floors, siteFiles, sites})
                if (t.name() == name)
                    return t;
            return QVTTable();
        });
        m.add(buildings, 1, {{"name", "2#楼"}, {"order_no", 9999}});
        m.add(buildings, 2, {{"name", "1#楼"}, {"order_no", 1}});
        m.add(buildings, 3, {{"name", "门卫"}, {"order_no", 5}}); // no floors
        m.add(floors, 11, {{"name", "2F"}, {"order_no", 2}, {"building_id", 1}});
        m.add(floors, 12, {{"name", "1F"}, {"order_no", 1}, {"building_id", 1}});
        m.add(floors, 21, {{"name", "1F"}, {"order_no", 1}, {"building_id", 2}});
        m.add(siteFiles, 7, {{"name", "场布"}, {"order_no", 0}});
        m.add(sites, 72, {{"name", "后"}, {"site_file_id", 7}});
        m.add(sites, 71, {{"name", "先"}, {"site_file_id", 7}});
    }
    void TearDown() override { setProjectTableSource({}); }

    static QStringList texts(const QTreeWidgetItem *parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    static QStringList topTexts(const BuildFloorTreeWidget &tree)
    {
        // Top-level entries are the children of the invisible root, which lets texts serve both
        // levels.
        return texts(tree.invisibleRootItem());
    }
    static QTreeWidgetItem *leaf(BuildFloorTreeWidget &tree, quint64 id)
    {
        // Ids come from separate tables and are unique only within one of them, so an entry with
        // children is passed over even if its id matches. The id is read from the user role of
        // column 0.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->data(0, Qt::UserRole).toULongLong() == id)
                return *it;
        return nullptr;
    }
    static QSet<UINT64> ticked(const BuildFloorTreeWidget &tree)
    {
        QSet<UINT64> ids;
        tree.collectLeafIds(ids, 1);
        return ids;
    }

    tabletest::Model m;
    QVTTable buildings, floors, siteFiles, sites;
};

TEST_F(BuildFloorTree, OrderOfBuildingsFloorsAndSites)
{
    BuildFloorTreeWidget tree;
    tree.refresh();
    EXPECT_EQ(topTexts(tree), (QStringList{"1#楼", "门卫", "2#楼", "场布"}))
        << "a site file of order 0 sorts after a building of order 9999";
    const QTreeWidgetItem *root = tree.invisibleRootItem();
    EXPECT_EQ(texts(root->child(2)), (QStringList{"1F", "2F"}));
    // Site 72 was added before site 71, so this order shows that sites are not sorted by id.
    EXPECT_EQ(texts(root->child(3)), (QStringList{"后", "先"})) << "sites in record order";
    EXPECT_TRUE(ticked(tree).isEmpty()) << "a first refresh ticks nothing";
}

TEST_F(BuildFloorTree, ABuildingWithoutFloorsIsALeaf)
{
    BuildFloorTreeWidget tree;
    tree.refresh();
    tree.slotSelectAll();
    // Building 3 has no floors and counts by its own id, while buildings 1 and 2 are represented
    // by their floors.
    EXPECT_EQ(ticked(tree), (QSet<UINT64>{11, 12, 21, 3, 71, 72}));
    ASSERT_TRUE(leaf(tree, 3));
    EXPECT_EQ(leaf(tree, 3)->text(0), QStringLiteral("门卫"));
}

TEST_F(BuildFloorTree, TicksSurviveARefreshByLeafId)
{
    BuildFloorTreeWidget tree;
    tree.refresh();
    for (quint64 id : {12ULL, 21ULL, 71ULL})
        leaf(tree, id)->setCheckState(0, Qt::Checked);
    // Confirms the starting point, so a wrong result later is due to the refresh and not to the
    // ticking.
    ASSERT_EQ(ticked(tree), (QSet<UINT64>{12, 21, 71}));

    // New data: floor 21 is gone, a floor is added to the building without floors.
    floors.remove(floors.findByID64(21));
    m.add(floors, 31, {{"name", "1F"}, {"order_no", 1}, {"building_id", 3}});
    // Connected after the ticking, so the list holds only what the refresh emits. The last set is
    // the one that counts, as there may be more than one.
    QList<QSet<UINT64>> emitted;
    QObject::connect(&tree, &TreeWidget::sigAllCheckedLeaf, [&](QSet<UINT64> ids) { emitted << ids; });
    tree.refresh();
    // Floor 21 is dropped with its record. Building 2, now without floors, must not take over the
    // tick, since its own id was never a ticked leaf.
    EXPECT_EQ(ticked(tree), (QSet<UINT64>{12, 71}));
    ASSERT_FALSE(emitted.isEmpty());
    EXPECT_EQ(emitted.last(), (QSet<UINT64>{12, 71})) << "only leaves that still exist are passed on";
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{12, 71}));
    EXPECT_EQ(leaf(tree, 31)->checkState(0), Qt::Unchecked);
    // Building 1 has floor 12 ticked and floor 11 not, so the parent's state has to be worked out
    // again after the rebuild.
    EXPECT_EQ(leaf(tree, 12)->parent()->checkState(0), Qt::PartiallyChecked);
}

} // namespace
