/*
 * Checks that the list of an action's elements and the workspace tree mirror each other's
 * selection, and that the list folds and signals its buttons. The fixture loads one grouping into
 * the shared element manager, ties the action to two of its nodes and connects list and tree.
 * Selections are compared as element ids, since the two views do not share indexes. Manager and
 * document outlive a test, so they are emptied after each one.
 */
#include "../models/ElementTreeFixture.h"

#include <ActionElementView.h>
#include <AniActionManager.h>
#include <AnimationFilterModel.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>
#include <NodeElementView.h>

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace QuillonModule;
using namespace elementtreetest;

namespace {

// A(1): 11 12 13, B(2): 21; the action animates 11 and 12.
class ActionElementViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const AniNodeList nodes = setDocumentElements({11, 12, 13, 21});
        manager->load(1, grouping({{1, 1, "A", {11, 12, 13}}, {2, 1, "B", {21}}}));
        // Uses the nodes returned for the document's elements, in the order given: the first two
        // are 11 and 12.
        action.relinkRelatedNodes({nodes[0], nodes[1]});
        // Lets the tree hold several elements at once, which the selection of 11 and 21 needs.
        tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setSourceView(&tree);
        list.setAniAction(&action);
        list.expandAll();
    }
    void TearDown() override
    {
        // The list lets go of the tree while the elements still exist, before the manager and the
        // document are emptied.
        list.setSourceView(nullptr);
        manager->clear();
        clearDocument();
    }
    QSet<UINT64> treeSelection()
    {
        QSet<UINT64> ids;
        tree.GetSelectIds(ids);
        return ids;
    }
    QSet<UINT64> listSelection()
    {
        QSet<UINT64> ids;
        // The selected rows belong to the filter model and have to be mapped back before the
        // element model can name their items.
        for (const QModelIndex &row : list.treeView()->selectionModel()->selectedIndexes())
            ids.insert(nodeElementItemId(model->itemFromIndex(list.filterModel()->mapToSource(row))));
        return ids;
    }

    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    NodeElementModel *model = manager->model();
    NodeElementView tree;
    ActionElementView list;
    AniAction action{23};
};

TEST_F(ActionElementViewTest, SelectionsMirrorBothWaysWithoutEcho)
{
    // Workspace to list: elements the action does not animate are not shown.
    tree.SetSelectIds({11, 21});
    EXPECT_EQ(listSelection(), (QSet<UINT64>{11}));
    // The list can show 11 alone. If it sent that selection back, the tree would lose 21.
    EXPECT_EQ(treeSelection(), (QSet<UINT64>{11, 21}));
    EXPECT_TRUE(list.removeButton()->isEnabled());

    // List to workspace: exactly the rows chosen.
    const QModelIndex row12 = list.filterModel()->mapFromSource(model->findItem(12)->index());
    ASSERT_TRUE(row12.isValid());
    list.treeView()->selectionModel()->select(row12, QItemSelectionModel::ClearAndSelect);
    // A choice made in the list replaces the whole tree selection, so 21 goes as well although the
    // list never showed it.
    EXPECT_EQ(treeSelection(), (QSet<UINT64>{12}));
    EXPECT_EQ(listSelection(), (QSet<UINT64>{12}));

    list.treeView()->selectionModel()->clearSelection();
    EXPECT_FALSE(list.removeButton()->isEnabled());

    // A reset of the element tree empties the list.
    list.SlotSourceModelReset();
    EXPECT_EQ(list.filterModel()->rowCount(), 0);
}

TEST_F(ActionElementViewTest, HeaderCollapsesAndButtonsSignal)
{
    EXPECT_EQ(list.maximumHeight(), 21);
    // A child of a hidden window is never visible, so the check of the append button needs the
    // list shown.
    list.show();
    QTest::mouseClick(list.headerButton(), Qt::LeftButton);
    EXPECT_EQ(list.maximumHeight(), 800);
    EXPECT_TRUE(list.appendButton()->isVisible());
    QTest::mouseClick(list.headerButton(), Qt::LeftButton);
    EXPECT_EQ(list.maximumHeight(), 21);

    QSignalSpy added(&list, &ActionElementView::sigAppendRelationNode);
    QSignalSpy removed(&list, &ActionElementView::sigRemoveRelationNode);
    // The list was folded again by the last click; this opens it so that the buttons can be
    // clicked.
    QTest::mouseClick(list.headerButton(), Qt::LeftButton);
    QTest::mouseClick(list.appendButton(), Qt::LeftButton);
    // Nothing is selected here, and a disabled button would swallow the click.
    list.removeButton()->setEnabled(true);
    QTest::mouseClick(list.removeButton(), Qt::LeftButton);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(removed.count(), 1);
}

} // namespace
