/*
 * Checks TreeWidget and ViewPointComboBox from the outside, as a caller would use them. The node()
 * helper makes nested plain data, buildTree() turns it into items, and the tests then change check
 * states on the items, through setCheckedIds() or through the context actions. Results are read
 * back from the items, from id and key sets and from signal spies, which count only what is
 * emitted after they are created. The fixture rebuilds its tree for each test, so no check state
 * carries over.
 */
#include "ControlShot.h"
#include "TreeWidget.h"
#include "ViewPointComboBox.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The children are passed by value, so a tree is written inside out in one expression. The key is
// left at its default, which makes these nodes match by id.
TreeNodeData node(qint64 id, const QString &text, int order = 0,
                  QVector<TreeNodeData> children = {})
{
    TreeNodeData n;
    n.id = id;
    n.text = text;
    n.order = order;
    n.children = children;
    return n;
}

// root(1) > mid(2) > {a(3), b(4)}, mid also has sibling c(5) under root.
struct CheckTreeFixture : ::testing::Test
{
    TreeWidget tree;
    // The tree owns these items. They are valid only until it is cleared or rebuilt.
    QTreeWidgetItem *root = nullptr, *mid = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;

    void SetUp() override
    {
        // The order values agree with the order of writing, so the child indexes used below hold
        // even though buildTree() sorts siblings.
        tree.buildTree({node(1, "root", 0,
                             {node(2, "mid", 0, {node(3, "a", 0), node(4, "b", 1)}),
                              node(5, "c", 1)})},
                       Qt::Unchecked);
        root = tree.topLevelItem(0);
        mid = root->child(0);
        a = mid->child(0);
        b = mid->child(1);
        c = root->child(1);
    }
};

TEST_F(CheckTreeFixture, CheckingPropagatesUpAndDown)
{
    // The spies start after SetUp(), so signals from building the tree are not counted.
    QSignalSpy leaves(&tree, &TreeWidget::sigAllCheckedLeaf);
    QSignalSpy changed(&tree, &TreeWidget::sigCheckedChanged);
    a->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mid->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(root->checkState(0), Qt::PartiallyChecked);
    // Only the leaf is reported. The partly checked ancestors 2 and 1 stay out of the set.
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{3}));
    // Checking one leaf also changes mid and root, yet each signal must come once per user change,
    // not once per item touched.
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tree.checkAllOnBuild(), 0);

    b->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mid->checkState(0), Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::PartiallyChecked); // c is still unchecked
    c->setCheckState(0, Qt::Checked);
    EXPECT_EQ(root->checkState(0), Qt::Checked);

    // Unchecking the root has to go down two levels: first mid and c, then a and b below mid.
    root->setCheckState(0, Qt::Unchecked);
    for (QTreeWidgetItem *item : {mid, a, b, c})
        EXPECT_EQ(item->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(tree.checkedIds().isEmpty());
    saveControlShot(&tree, "TreeWidget.png");
}

TEST_F(CheckTreeFixture, UncheckingLastCheckedChildClearsParent)
{
    a->setCheckState(0, Qt::Checked);
    // With a cleared, mid has no checked child left, so it must go from partial to unchecked and
    // take root with it.
    a->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(mid->checkState(0), Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
}

TEST_F(CheckTreeFixture, CollectsLeavesByMode)
{
    // Checks a and c but leaves b alone, so mid has one checked child of two.
    tree.setCheckedIds({3, 5}, nullptr, Qt::Checked);
    EXPECT_EQ(mid->checkState(0), Qt::PartiallyChecked);
    struct Case { int mode; QSet<UINT64> ids; };
    // Mode 0 collects unchecked leaves, 1 checked ones and 2 both. With 3 and 5 checked, mode 0
    // leaves just 4.
    for (const Case &k : {Case{0, {4}}, Case{1, {3, 5}}, Case{2, {3, 4, 5}}}) {
        // No node has the id 99, so finding it afterwards shows that the caller's content was
        // kept.
        QSet<UINT64> ids{99};
        tree.collectLeafIds(ids, k.mode);
        QSet<UINT64> expected = k.ids;
        expected.insert(99); // the set is not cleared first
        EXPECT_EQ(ids, expected) << "mode " << k.mode;
    }
}

TEST(CheckTree, ChildlessTopLevelItemIsALeaf)
{
    TreeWidget tree;
    // A top-level item has no parent to mark it as a leaf. Having no children is what counts.
    tree.buildTree({node(42, "only")}, Qt::Checked);
    QSet<UINT64> ids;
    tree.collectLeafIds(ids, 1);
    EXPECT_EQ(ids, (QSet<UINT64>{42}));
}

TEST(CheckTree, SiblingsSortedByOrder)
{
    TreeWidget tree;
    // Orders 3, 1, 2 are given out of sequence, so the ids must end up as 2, 3, 1.
    tree.buildTree({node(1, "three", 3), node(2, "one", 1), node(3, "two", 2)}, Qt::Unchecked);
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "one");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "two");
    EXPECT_EQ(tree.topLevelItem(2)->text(0), "three");
    EXPECT_EQ(tree.topLevelNodes().size(), 3);
}

TEST(CheckTree, KeyedNodesMatchOnlyThroughKeys)
{
    TreeWidget tree;
    TreeNodeData keyed = node(-1, "keyed");
    keyed.key = "A";
    tree.buildTree({keyed, node(7, "seven")}, Qt::Unchecked);
    tree.setCheckedIds({0}, nullptr, Qt::Checked); // "A" would read as 0
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Unchecked);
    const QSet<QString> keys{"A"};
    QSignalSpy changed(&tree, &TreeWidget::sigCheckedChanged);
    // Once a key set is passed, items are matched by key alone. Item 7 therefore stays unchecked,
    // while checkedIds() still returns the ids that were handed in.
    tree.setCheckedIds({7}, &keys, Qt::Checked);
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree.topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{7}));
    // Setting checks from code must stay silent, unlike a change made on an item.
    EXPECT_EQ(changed.count(), 0);

    QSet<QString> foundKeys;
    tree.collectLeafKeys(foundKeys, 1);
    EXPECT_EQ(foundKeys, (QSet<QString>{"A"}));
    QSet<UINT64> foundIds;
    // A keyed leaf yields 0 here, not the -1 it was built with, so keyed trees need
    // collectLeafKeys().
    tree.collectLeafIds(foundIds, 1);
    EXPECT_EQ(foundIds, (QSet<UINT64>{0}));
}

TEST(CheckTree, RebuildsKeepOneConnection)
{
    TreeWidget tree;
    // Three rounds of clearing and building. If each build connected again or added its actions
    // again, the counts below would be multiples of the expected ones.
    for (int i = 0; i < 3; ++i) {
        tree.clearTree();
        tree.buildTree({node(1, "x", 0, {node(2, "y")})}, Qt::Unchecked);
    }
    const QList<QAction *> actions = tree.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "全部勾选");
    EXPECT_EQ(actions[3]->text(), "全部折叠");
    QSignalSpy leaves(&tree, &TreeWidget::sigAllCheckedLeaf);
    // The action changes parent and child together but must report once, and only leaf 2 lands in
    // the checked ids.
    actions[0]->trigger();
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_EQ(tree.checkedIds(), (QSet<UINT64>{2}));
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Checked);

    QSignalSpy changed(&tree, &TreeWidget::sigCheckedChanged);
    tree.topLevelItem(0)->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(changed.count(), 1);

    // Action 1 removes the checks, action 3 collapses and action 2 expands. Collapsing first makes
    // the expansion visible.
    actions[1]->trigger();
    EXPECT_TRUE(tree.checkedIds().isEmpty());
    actions[3]->trigger();
    EXPECT_FALSE(tree.topLevelItem(0)->isExpanded());
    actions[2]->trigger();
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
}

TEST(CheckTree, SelectIdsAtAnyLevelAndReportsSelection)
{
    TreeWidget tree;
    QVector<TreeNodeData> children;
    // Ids run from 100 to 299, so child 50 has id 150. That many rows cannot fit in a view 200
    // pixels high.
    for (int i = 0; i < 200; ++i)
        children.append(node(100 + i, QString::number(i), i));
    tree.buildTree({node(1, "floor", 0, children)}, Qt::Unchecked);
    tree.resize(200, 200);
    tree.show();
    QSignalSpy selected(&tree, &TreeWidget::sigSelectedEDOIds);
    tree.selectIds({150, 160});
    ASSERT_GE(selected.count(), 1);
    // The selection may be reported more than once while it grows, so only the last report has to
    // hold the full set.
    EXPECT_EQ(selected.last().at(0).value<QSet<EDOID>>(), (QSet<EDOID>{150, 160}));
    EXPECT_EQ(tree.selectedItems().size(), 2);
    // The row can be inside the viewport only if selectIds() expanded the parent and scrolled to
    // it.
    EXPECT_TRUE(tree.viewport()->rect().contains(
        tree.visualItemRect(tree.topLevelItem(0)->child(50)).center()));
}

TEST(CheckTree, FindTreeNodeByIdSearchesTopLevelOnly)
{
    QVector<TreeNodeData> nodes{node(1, "a", 0, {node(2, "b")}), node(3, "c")};
    // The pointer refers into the vector itself, so writing through it changes nodes. It must not
    // be kept across a change that moves the elements.
    TreeNodeData *found = findTreeNodeById(nodes, 3);
    ASSERT_NE(found, nullptr);
    found->text = "changed";
    EXPECT_EQ(nodes[1].text, "changed");
    EXPECT_EQ(findTreeNodeById(nodes, 2), nullptr);
}

TEST(ViewPointComboBox, EntriesAndValues)
{
    ViewPointComboBox combo;
    ASSERT_EQ(combo.count(), 11);
    EXPECT_EQ(combo.maxVisibleItems(), 11);
    EXPECT_EQ(combo.iconSize(), QSize(24, 24));
    struct Case { int index; const char *text; int value; };
    // Position and value differ, for example index 0 carries 4, so the view must be taken from the
    // item data.
    for (const Case &k : {Case{0, "俯视", 4}, Case{2, "前视", 0}, Case{5, "右视", 3},
                          Case{7, "西南等轴测", 9}, Case{10, "东北等轴测", 6}}) {
        EXPECT_EQ(combo.itemText(k.index), QString::fromUtf8(k.text));
        EXPECT_EQ(combo.itemData(k.index).toInt(), k.value);
        EXPECT_FALSE(combo.itemIcon(k.index).isNull());
    }
}

TEST(ViewPointComboBox, TextPartReappliesArrowOpens)
{
    ViewPointComboBox combo;
    combo.resize(140, 30);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.setCurrentIndex(2);
    saveControlShot(&combo, "ViewPointComboBox.png");
    QSignalSpy clicks(&combo, &ViewPointComboBox::clickButton);
    // In a combo 140 wide, x = 109 hits the text part and x = 125 the arrow part. The signal
    // carries the index 2, not that entry's data, which is 0.
    QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(109, 15));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(combo.view()->isVisible());
    QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(125, 15));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(combo.view()->isVisible());
    combo.hidePopup();
}

} // namespace
