/*
 * Checks two views of the element tree: a filter that shows only an action's elements with their
 * groups, and the list used to order an explosion. The fixture loads the shared manager with known
 * groups; the filter reads that model live, while the explosion list copies the part it needs.
 * Trees are compared as text, each top row followed by its children in brackets. The drag tests
 * depend on order, because mimeData() records the parent that later drop checks compare with.
 */
#include "ElementTreeFixture.h"

#include <AnimationFilterModel.h>
#include <ExplodeActionElementModel.h>
#include <ExplodeActionElementView.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>

#include <QMimeData>
#include <gtest/gtest.h>

using namespace QuillonModule;
using namespace elementtreetest;

namespace {

// A(1): 5 6, B(2): 9, default group(3): 7 12.
class FilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document elements must exist before load() groups them by id.
        nodes = setDocumentElements({5, 6, 7, 9, 12});
        manager->load(1, grouping({{1, 1, "A", {5, 6}}, {2, 1, "B", {9}}, {3, 2, "", {7, 12}}}));
        filter.setSourceModel(model);
    }
    // The manager is a singleton, so whatever is left in it would reach the next test.
    void TearDown() override
    {
        manager->clear();
        clearDocument();
    }
    // Returns a null pointer for an id that is not in the document.
    AniNodePtr node(uint32_t id)
    {
        for (const AniNodePtr &n : nodes)
            if (aniObjectId(n.get()) == id)
                return n;
        return {};
    }
    // Goes through the filter's own rows, so the text shows what a view would get. For instance,
    // "A[5]" means that group A is visible with only element 5 under it.
    QString shown() const
    {
        QStringList rows;
        for (int row = 0; row < filter.rowCount(); ++row) {
            const QModelIndex top = filter.index(row, 0);
            QStringList children;
            for (int c = 0; c < filter.rowCount(top); ++c)
                children << QString::number(filter.index(c, 0, top).data(NodeElementIdRole).toULongLong());
            rows << top.data().toString() + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
        }
        return rows.join(QLatin1Char(' '));
    }

    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    NodeElementModel *model = manager->model();
    AnimationFilterModel filter;
    AniNodeList nodes;
};

TEST_F(FilterTest, ShowsTheActionsElementsWithTheirGroups)
{
    EXPECT_EQ(shown(), QString()) << "no action: nothing";
    AniAction empty(0);
    filter.setAction(&empty);
    EXPECT_EQ(shown(), QString());

    AniAction action(0);
    action.setRelatedNodes({node(5), node(7)});
    filter.setAction(&action);
    EXPECT_EQ(shown(), QStringLiteral("A[5] 默认分组[7]"));
    EXPECT_FALSE(filter.index(0, 0).data(Qt::CheckStateRole).isValid()) << "no check boxes";
    EXPECT_TRUE(filter.index(0, 0).data(Qt::DisplayRole).isValid());
    filter.setAction(nullptr);
    EXPECT_EQ(shown(), QString());
}

TEST_F(FilterTest, RefiltersOnlyForMovesOfItsElements)
{
    AniAction action(0);
    action.setRelatedNodes({node(5), node(7)});
    filter.setAction(&action);
    // 9 and 5 into B: only a move naming 5 (or an unknown move) matters.
    model->moveItems({model->findItem(5)}, 0, model->findItem(2));
    // The tree has changed but the filter has not run again, so group 1, the former home of 5, is
    // still among the visible ids. Element 9 is not in the action and must not trigger a run.
    filter.SlotUpdateRelationNode({9});
    EXPECT_TRUE(filter.visibleIds().contains(1)) << "not re-run for an element of no interest";
    filter.SlotUpdateRelationNode({5});
    // The elements 5 and 7 plus their present groups 2 and 3; group 1 has dropped out.
    EXPECT_EQ(filter.visibleIds(), (QSet<UINT64>{5, 7, 2, 3}));
    EXPECT_EQ(shown(), QStringLiteral("B[5] 默认分组[7]"));
    model->moveItems({model->findItem(7)}, 0, model->findItem(1));
    // An empty list stands for an unknown move and always runs the filter again. The default group
    // disappears because 7 was its only shown element.
    filter.SlotUpdateRelationNode({});
    EXPECT_EQ(shown(), QStringLiteral("A[7] B[5]"));
}

TEST_F(FilterTest, ExplosionListCopiesTheChosenPart)
{
    ExplodeActionElementView view;
    view.setNodes({node(5), node(12)});
    const ExplodeActionElementModel *m = view.elementModel();
    EXPECT_EQ(treeText(*m), QStringLiteral("A[5] 默认分组[12]"));
    // 37 is enabled (32) + drag enabled (4) + selectable (1), so a row does not accept drops at
    // first.
    EXPECT_EQ(m->item(0)->child(0)->flags(), Qt::ItemFlags(37));
    EXPECT_EQ(m->item(0)->data(NodeElementKindRole).toInt(), 1);
    EXPECT_EQ(m->invisibleRootItem()->flags(), Qt::NoItemFlags);
    const QList<QPair<QString, AniNodeList>> stages = view.groups();
    ASSERT_EQ(stages.size(), 2);
    EXPECT_EQ(stages[0].first, QStringLiteral("A"));
    EXPECT_EQ(stages[0].second, AniNodeList{node(5)});
    EXPECT_EQ(stages[1].first, QStringLiteral("默认分组"));
    EXPECT_EQ(stages[1].second, AniNodeList{node(12)});

    // A top-level element gives no stage.
    model->moveItems({model->findItem(9)}, 0, nullptr);
    // Element 9 now appears as a top row without children, and only group A yields a stage.
    view.setNodes({node(9), node(6)});
    EXPECT_EQ(treeText(*view.elementModel()), QStringLiteral("构件#9[] A[6]"));
    ASSERT_EQ(view.groups().size(), 1);
    EXPECT_EQ(view.groups()[0].first, QStringLiteral("A"));
}

TEST_F(FilterTest, ExplosionRowsMoveAmongSiblingsOnly)
{
    ExplodeActionElementView view;
    view.setNodes({node(5), node(6), node(7), node(12)});
    ExplodeActionElementModel *m = view.elementModel();
    const QModelIndex a = m->index(0, 0), d = m->index(1, 0);
    const QModelIndex e5 = m->index(0, 0, a), e6 = m->index(1, 0, a), e7 = m->index(0, 0, d);

    // The caller owns the returned object. Rows with different parents leave no drag parent, so
    // every drop target is refused.
    std::unique_ptr<QMimeData> mixed(m->mimeData({e5, e7}));
    EXPECT_EQ(m->dragParent(), nullptr);
    for (const QModelIndex &parent : {QModelIndex(), a, d})
        EXPECT_FALSE(m->canDropMimeData(mixed.get(), Qt::MoveAction, 0, 0, parent));

    std::unique_ptr<QMimeData> siblings(m->mimeData({e5, e6}));
    EXPECT_EQ(m->dragParent(), m->itemFromIndex(a));
    // 45 is 37 + 8: the common parent accepts drops for as long as its children are being dragged.
    EXPECT_EQ(m->itemFromIndex(a)->flags(), Qt::ItemFlags(45));
    // Row 2 is the place after the last of the two children. Row -1 below means a drop on the item
    // itself.
    EXPECT_TRUE(m->canDropMimeData(siblings.get(), Qt::MoveAction, 2, 0, a));
    EXPECT_FALSE(m->canDropMimeData(siblings.get(), Qt::MoveAction, -1, 0, a)) << "onto the group";
    EXPECT_FALSE(m->canDropMimeData(siblings.get(), Qt::MoveAction, 0, 0, d));
    EXPECT_FALSE(m->canDropMimeData(siblings.get(), Qt::MoveAction, 0, 0, QModelIndex()));

    std::unique_ptr<QMimeData> groups(m->mimeData({a}));
    EXPECT_EQ(m->itemFromIndex(a)->flags(), Qt::ItemFlags(37)) << "the former drag parent is given back";
    // For whole groups the parent is the invisible root, so they can be reordered at the top level
    // but not put inside a group.
    EXPECT_EQ(m->dragParent(), m->invisibleRootItem());
    EXPECT_TRUE(m->canDropMimeData(groups.get(), Qt::MoveAction, 2, 0, QModelIndex()));
    EXPECT_FALSE(m->canDropMimeData(groups.get(), Qt::MoveAction, 0, 0, a));
    EXPECT_EQ(m->mimeData({}), nullptr);
}

} // namespace
