/*
 * Checks that the key frame tree and the time line show the same rows as the document they both
 * observe. Edits go to the document, which notifies both views; collapsing goes to the tree, which
 * passes it on to the time line by signal. The tests compare text outlines such as "a,g(m1,m2)",
 * where brackets hold a group's members, and the names of the visible rows. Scrolling and the
 * destruction of the views are covered too.
 */
#include "ViewTestSupport.h"

#include <CtrlTimerLine.h>
#include <KeyFrameTreeView.h>
#include <KeyFrameTreeViewModel.h>
#include <TimeLineModel.h>
#include <CtrlTimerLinePlane.h>
#include <PlaneItem.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

// Tree and time line side by side, wired as the action editor wires them.
class ViewSyncTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because it provides the document the views are added to.
        DocumentFixture::SetUp();
        tree = std::make_unique<KeyFrameTreeView>();
        timeLine = std::make_unique<CtrlTimerLine>();
        QObject::connect(tree.get(), &KeyFrameTreeView::sigItemCollapsed, timeLine.get(), &CtrlTimerLine::onCollapsed);
        doc->addObserver(tree.get());
        doc->addObserver(timeLine.get());
    }
    void TearDown() override
    {
        // The views go while the document is still set up, because they leave it when destroyed.
        // Resetting a pointer that a test has already emptied does nothing.
        timeLine.reset();
        tree.reset();
        DocumentFixture::TearDown();
    }
    // The outlines include rows hidden in collapsed groups, so they show structure only. The last
    // comparison catches views that agree on structure but differ in which groups are open.
    void expectAligned(const std::string &outline, const char *step)
    {
        EXPECT_EQ(documentOutline(doc), outline) << step;
        EXPECT_EQ(treeOutline(*tree), outline) << step;
        EXPECT_EQ(timeLineOutline(*timeLine->model()), outline) << step;
        EXPECT_EQ(treeVisibleNames(*tree), timeLineVisibleNames(*timeLine->model())) << step;
    }
    // Gives the first action of that name, or null; allActions() can hold null entries, which are
    // skipped.
    AniAction *named(const char *name) const
    {
        for (AniAction *a : doc->allActions())
            if (a && a->name() == QString::fromUtf8(name))
                return a;
        return nullptr;
    }

    std::unique_ptr<KeyFrameTreeView> tree;
    std::unique_ptr<CtrlTimerLine> timeLine;
};

} // namespace

TEST_F(ViewSyncTest, EditsUndoAndRedoKeepTreeAndTimeLineRowForRowWithTheDocument)
{
    // Each step starts from the document the step before it left, so the order matters. The
    // actions are looked up inside the lambdas because none of them exists yet when the table is
    // built.
    const struct
    {
        const char *step;
        std::function<void()> edit;
        const char *outline;
    } steps[] = {
        {"add", [&] { addAction("a", {0, 1000}); }, "a"},
        {"add group", [&] { addGroup("g"); }, "a,g()"},
        {"add members", [&] {
             addAction("m1", {0, 2000}, named("g")->id());
             addAction("m2", {500, 2500}, named("g")->id());
         }, "a,g(m1,m2)"},
        {"nested group", [&] {
             AniAction *inner = addGroup("inner", named("g")->id());
             addAction("i1", {100}, inner->id());
         }, "a,g(m1,m2,inner(i1))"},
        {"add after", [&] { addAction("b", {0}); }, "a,g(m1,m2,inner(i1)),b"},
        {"move into a new group", [&] {
             AniAction *e = addGroup("e");
             AniAction *b = named("b");
             b->setListIndexAndParent(b->listIndex(), e->id());
         }, "a,g(m1,m2,inner(i1)),e(b)"},
        {"and back", [&] {
             AniAction *b = named("b");
             b->setListIndexAndParent(b->listIndex(), 0);
             // The group goes only after b has left it, since removing a group takes its members
             // along.
             doc->removeAction(named("e")->id());
         }, "a,g(m1,m2,inner(i1)),b"},
        {"reorder", [&] { named("b")->setListIndex(0); }, "b,a,g(m1,m2,inner(i1))"},
        {"regroup", [&] {
             AniAction *a = named("a");
             a->setListIndexAndParent(a->listIndex(), named("inner")->id());
         }, "b,g(m1,m2,inner(a,i1))"},
        {"undo regroup", [&] { doc->undo(); }, "b,a,g(m1,m2,inner(i1))"},
        {"redo regroup", [&] { doc->redo(); }, "b,g(m1,m2,inner(a,i1))"},
        {"collapse inner", [&] { tree->collapse(tree->treeModel()->indexFromItem(tree->itemForId(named("inner")->id()))); },
         "b,g(m1,m2,inner(a,i1))"},
        {"move group out", [&] {
             // Index 100 lies past the end of this short list, so the group lands last at the top
             // level.
             AniAction *inner = named("inner");
             inner->setListIndexAndParent(100, 0);
         }, "b,g(m1,m2),inner(a,i1)"},
        {"remove with descendants", [&] { doc->removeAction(named("inner")->id()); }, "b,g(m1,m2)"},
        {"undo remove", [&] { doc->undo(); }, "b,g(m1,m2),inner(a,i1)"},
        {"undo move", [&] { doc->undo(); }, "b,g(m1,m2,inner(a,i1))"},
        {"redo move", [&] { doc->redo(); }, "b,g(m1,m2),inner(a,i1)"},
        {"redo remove", [&] { doc->redo(); }, "b,g(m1,m2)"},
        {"rename", [&] { named("m2")->setName(QStringLiteral("m2x")); }, "b,g(m1,m2x)"},
        {"undo add of b", [&] {
             // The add and its undo form one step, so the outline must end as it began.
             AniAction *c = addAction("c", {0});
             Q_UNUSED(c);
             doc->undo();
         }, "b,g(m1,m2x)"},
        {"remove group", [&] { doc->removeAction(named("g")->id()); }, "b"},
        {"undo remove group", [&] { doc->undo(); }, "b,g(m1,m2x)"},
    };
    for (const auto &s : steps) {
        s.edit();
        expectAligned(s.outline, s.step);
    }
}

TEST_F(ViewSyncTest, CollapsedGroupsHideTheSameRowsInBothViews)
{
    AniAction *g = addGroup("g");
    AniAction *inner = addGroup("inner", g->id());
    addAction("i", {0}, inner->id());
    addAction("m", {0}, g->id());
    addAction("x", {0});
    // Looked up afresh for each use, because a plain QModelIndex must not be kept across changes
    // to the model.
    auto indexOf = [&](const AniAction *a) { return tree->treeModel()->indexFromItem(tree->itemForId(a->id())); };
    // Only the tree is collapsed here; the time line follows through the signal connected in
    // SetUp.
    tree->collapse(indexOf(inner));
    EXPECT_EQ(treeVisibleNames(*tree), (std::vector<std::string>{"g", "inner", "m", "x"}));
    EXPECT_EQ(timeLineVisibleNames(*timeLine->model()), treeVisibleNames(*tree));
    tree->collapse(indexOf(g));
    EXPECT_EQ(timeLineVisibleNames(*timeLine->model()), (std::vector<std::string>{"g", "x"}));
    // Adding to a collapsed group opens it (not its collapsed parent) in both views.
    addAction("i2", {0}, inner->id());
    // isExpanded tells the state of inner itself, so it holds even while the collapsed g hides the
    // row.
    EXPECT_TRUE(tree->isExpanded(indexOf(inner)));
    EXPECT_EQ(treeVisibleNames(*tree), (std::vector<std::string>{"g", "x"}));
    EXPECT_EQ(timeLineVisibleNames(*timeLine->model()), treeVisibleNames(*tree));
    // A moved group keeps its open state in both views.
    inner->setListIndexAndParent(200, 0);
    EXPECT_EQ(treeVisibleNames(*tree), (std::vector<std::string>{"g", "x", "inner", "i", "i2"}));
    tree->expand(indexOf(g));
    EXPECT_EQ(treeVisibleNames(*tree), (std::vector<std::string>{"g", "m", "x", "inner", "i", "i2"}));
    EXPECT_EQ(timeLineVisibleNames(*timeLine->model()), treeVisibleNames(*tree));
}

TEST_F(ViewSyncTest, TreeRowsStandAtTheTimeLinesPitchAndScrollTheRowsAlong)
{
    for (int i = 0; i < 50; ++i)
        addAction(QString::number(i), {0, 1000});
    QObject::connect(tree.get(), &KeyFrameTreeView::scrollContentsBySignal, timeLine.get(), &CtrlTimerLine::scrollPlane);
    tree->resize(300, 300);
    timeLine->resize(400, 300 + 19);
    tree->show();
    timeLine->show();
    // Delivers the pending layout events, so that the row rectangles read below are up to date.
    QCoreApplication::sendPostedEvents();
    const QModelIndex first = tree->treeModel()->index(0, 0), second = tree->treeModel()->index(1, 0);
    EXPECT_EQ(tree->visualRect(second).top() - tree->visualRect(first).top(), TimeLineModel::RowPitch);
    tree->scrollTo(tree->treeModel()->index(30, 0), QAbstractItemView::PositionAtTop);
    const int top = tree->verticalScrollBar()->value();
    // Without real scrolling both views would show row 0 and the comparison below would prove
    // nothing.
    ASSERT_GT(top, 0);
    // The row at the top of the tree is the row at the top of the time line.
    const QModelIndex shown = tree->indexAt(QPoint(5, 2));
    // Scrolling moves the plane up, so its y is negative: at y = -90 the point 2 px below the top
    // edge is 92 on the plane. The tree is probed at the same 2 px.
    EXPECT_EQ(timeLine->plane()->model()->rowAt(-timeLine->plane()->y() + 2)->action()->name(), shown.data().toString());
}

// The views are not taken off the document by hand, so their own destruction has to do it before
// the next edits send notifications.
TEST_F(ViewSyncTest, DestroyedViewsLeaveTheDocument)
{
    addAction("a", {0});
    tree.reset();
    timeLine.reset();
    // Under the address sanitizer a call into a destroyed view fails here.
    AniAction *b = addAction("b", {0, 1000});
    b->setName(QStringLiteral("c"));
    doc->removeAction(b->id());
    doc->undo();
    // The undo brings the removed action back under its new name, c rather than b.
    EXPECT_EQ(documentOutline(doc), "a,c");
}
