/*
 * Drives a KeyFrameTreeView that observes the fixture's document and compares what the view shows
 * with what the document holds. Edits to actions reach the tree as document events, and the checks
 * find a row again through its action id rather than by a stored index. User input goes the other
 * way: menu entries, keys and drops start at the view or its model and are checked as signals or
 * document changes. The drag tests call the model's drag and drop methods directly, so no real
 * mouse drag is needed.
 */
#include "ViewTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <KeyFrameTreeItem.h>
#include <KeyFrameTreeMimeData.h>
#include <KeyFrameTreeView.h>
#include <KeyFrameTreeViewModel.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Gives each test a fresh view that is registered with the document before any action is added, so
// rows appear through events and not through an initial fill.
class TreeTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the view is registered with its document two lines
        // below.
        DocumentFixture::SetUp();
        tree = std::make_unique<KeyFrameTreeView>();
        doc->addObserver(tree.get());
    }
    void TearDown() override
    {
        // The view is destroyed before the base fixture tears down, in the reverse of the order in
        // SetUp.
        tree.reset();
        DocumentFixture::TearDown();
    }

    QModelIndex indexOf(const AniAction *a, int column = 0) const
    {
        // The lookup yields one cell of the row, and sibling() moves to the wanted column. An
        // action without a row gives an invalid index.
        QStandardItem *cell = tree->itemForId(a->id());
        return cell ? cell->index().sibling(cell->row(), column) : QModelIndex();
    }
    void select(std::initializer_list<const AniAction *> actions)
    {
        // Replaces the selection by whole rows, one select() call per action. The current index
        // stays as it was, so a test that needs one sets it itself.
        tree->selectionModel()->clearSelection();
        for (const AniAction *a : actions)
            tree->selectionModel()->select(indexOf(a), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Entries are found by position: 0 delete, 1 up, 2 down, 3 batch rename, 4 copy, 5 change
    // type. A new entry in between shifts these numbers and the expected states below.
    QAction *contextAction(int i) const { return tree->actions().at(i); }
    std::vector<bool> menuState() const
    {
        std::vector<bool> out;
        for (int i = 0; i < 6; ++i)
            out.push_back(contextAction(i)->isEnabled());
        return out;
    }

    std::unique_ptr<KeyFrameTreeView> tree;
};

} // namespace

TEST_F(TreeTest, RowsShowNameKindAndFlagsWithGroupsWithoutCheckBoxes)
{
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << tree->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"名称", "类型", "激活", "循环", "回放"}));

    AniAction *g = addGroup("组");
    AniAction *a = addAction("动作", {0, 2000}, g->id(), AniKindFadeIn);
    // The flag is set after the row exists, so the check mark expected in column 3 depends on the
    // change event reaching the model.
    a->setLoop(true);
    AniAction *cam = addAction("相机", {0, 2000}, 0, AniKindCamera);

    EXPECT_EQ(indexOf(g, 1).data().toString(), QString());
    // An invalid check state means no box at all, which differs from an empty box: that would read
    // as Qt::Unchecked.
    for (int c = 2; c < 5; ++c)
        EXPECT_FALSE(indexOf(g, c).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(indexOf(a, 1).data().toString(), QStringLiteral("淡入"));
    EXPECT_EQ(indexOf(a, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(indexOf(a, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(indexOf(a, 4).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(indexOf(g).data(KeyFrameTreeItem::KindRole).toInt(), int(KeyFrameTreeItem::GroupItem));
    EXPECT_EQ(indexOf(cam).data(KeyFrameTreeItem::KindRole).toInt(), int(KeyFrameTreeItem::CameraItem));
    // The id is asked of column 3, because drag data and selections may name a cell other than the
    // first.
    EXPECT_EQ(indexOf(a, 3).data(KeyFrameTreeItem::IdRole).toUInt(), a->id());
    EXPECT_FALSE(indexOf(g).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(tree->model()->flags(indexOf(a, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(tree->model()->flags(indexOf(a, 1)) & Qt::ItemIsEditable);

    // A logo action is in the document but gets no row, so code that looks up items by id has to
    // expect null.
    AniAction *logo = addAction("logo", {0, 1000}, 0, AniKindLogo);
    EXPECT_EQ(tree->itemForId(logo->id()), nullptr);
}

TEST_F(TreeTest, NewMemberLandsByListIndexAndOpensItsGroupEvenWithSignalsBlocked)
{
    AniAction *g = addGroup("g");
    AniAction *a = addAction("a", {0}, g->id());
    AniAction *b = addAction("b", {0}, g->id());
    // Indexes 5 and 7 leave a gap, so the newcomer with 6 must land between the two rows and not
    // at the end.
    a->setListIndex(5);
    b->setListIndex(7);
    tree->collapse(indexOf(g));
    ASSERT_FALSE(tree->isExpanded(indexOf(g)));

    // The spy starts after collapse(), so the one signal counted below can only come from the
    // group being opened again.
    QSignalSpy collapsed(tree.get(), &KeyFrameTreeView::sigItemCollapsed);
    // The report of the opened group is expected even though the caller has blocked the view's
    // signals around the event.
    tree->blockSignals(true);
    auto *c = new AniAction(AniKindColor);
    c->setName(QStringLiteral("c"));
    c->setParentId(g->id());
    c->setListIndex(6);
    // The document hands out the list index; a loaded action keeps its own,
    // so announce the action as the reader does.
    c->setId(99);
    // The event goes straight to the view and the document never receives this action, so the test
    // keeps ownership of it.
    tree->onEvent(AniActionManager::EventAdded, c);
    tree->blockSignals(false);
    EXPECT_TRUE(tree->isExpanded(indexOf(g)));
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_EQ(collapsed[0][0].toUInt(), g->id());
    // The flag tells whether the group is collapsed; false reports an opening.
    EXPECT_FALSE(collapsed[0][1].toBool());

    QStandardItem *group = tree->itemForId(g->id());
    ASSERT_EQ(group->rowCount(), 3);
    EXPECT_EQ(group->child(1, 0)->text(), QStringLiteral("c"));
    // The row is removed while the action still exists, and only then is the action deleted.
    tree->onEvent(AniActionManager::EventRemoved, c);
    delete c;

    AniAction *d = addAction("d", {0}, g->id());
    // Index 7 is already taken by b. On a tie the row that arrives later goes below, giving a, b,
    // d.
    d->setListIndex(7);
    EXPECT_EQ(group->child(group->rowCount() - 1, 0)->text(), QStringLiteral("d")) << "equal index stands after";
}

TEST_F(TreeTest, FlagAndParentChangesRewriteTheRowAndKeepItsExpandedState)
{
    AniAction *g1 = addGroup("g1");
    AniAction *g2 = addGroup("g2");
    AniAction *inner = addGroup("inner", g1->id());
    addAction("m", {0}, inner->id());
    AniAction *x = addAction("x", {0}, g1->id());
    tree->expandAll();

    x->setLoop(true);
    EXPECT_EQ(indexOf(x, 3).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(indexOf(x).parent(), indexOf(g1)) << "a flag change leaves the row where it is";

    // Only the parent changes here, the index is passed back unchanged. The row moves with its
    // child m and must still be open under g2.
    ASSERT_TRUE(inner->setListIndexAndParent(inner->listIndex(), g2->id()));
    EXPECT_EQ(indexOf(inner).parent(), indexOf(g2));
    EXPECT_TRUE(tree->isExpanded(indexOf(inner)));
    EXPECT_EQ(treeOutline(*tree), "g1(x),g2(inner(m))");
}

TEST_F(TreeTest, EscapeClearsTheSelectionAndAPressOnEmptySpaceKeepsIt)
{
    AniAction *a = addAction("a", {0});
    // One row in a view 400 high leaves the point at y 380 well below it, on empty space.
    tree->resize(300, 400);
    select({a});
    tree->setCurrentIndex(indexOf(a));
    // The spy stores its arguments as QVariant, which needs the selection type registered before
    // the signal is emitted.
    qRegisterMetaType<QItemSelection>();
    QSignalSpy changed(tree.get(), &KeyFrameTreeView::selectionChangedSignal);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 380));
    EXPECT_EQ(tree->selectedIdSet(), QSet<uint>({a->id()}));
    EXPECT_EQ(tree->currentActionId(), a->id());

    QTest::keyClick(tree.get(), Qt::Key_Escape);
    EXPECT_TRUE(tree->selectedIdSet().isEmpty());
    EXPECT_EQ(tree->currentActionId(), 0u);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(changed.last()[0].value<QItemSelection>().isEmpty());
    // Both arguments are empty after Escape, so a receiver can't learn from them which rows were
    // dropped.
    EXPECT_TRUE(changed.last()[1].value<QItemSelection>().isEmpty());
}

TEST_F(TreeTest, MenuStateFollowsTheSelection)
{
    AniAction *g = addGroup("g");
    AniAction *r0 = addAction("r0", {0}, g->id(), AniKindFadeIn);
    AniAction *r1 = addAction("r1", {0}, g->id(), AniKindFadeIn);
    AniAction *r2 = addAction("r2", {0}, g->id(), AniKindFadeIn);
    AniAction *h = addGroup("h");
    AniAction *h0 = addAction("h0", {0}, h->id(), AniKindFadeIn);
    AniAction *cam = addAction("cam", {0, 1000}, 0, AniKindCamera);
    AniAction *dim = addAction("dim", {0}, 0, AniKindDistanceDim);
    AniAction *follow = addAction("follow", {0}, 0, AniKindFollow);

    // delete, up, down, batch rename, copy, change type
    struct Case
    {
        std::vector<const AniAction *> rows;
        std::vector<bool> state;
    } cases[] = {
        {{r0, r2}, {true, false, false, true, false, true}},
        {{r1, r2}, {true, true, false, true, false, true}},
        {{r1}, {true, true, true, false, true, true}},
        {{r0, h0}, {true, true, true, true, false, true}},
        {{cam}, {false, true, true, false, false, false}},
        {{dim}, {true, true, true, false, false, true}},
        {{follow}, {true, true, false, false, false, true}},
        {{g}, {true, false, true, false, true, false}},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty selection, so no row of the case before counts.
        tree->selectionModel()->clearSelection();
        for (const AniAction *a : c.rows)
            tree->selectionModel()->select(indexOf(a), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_EQ(menuState(), c.state) << c.rows.front()->name().toStdString() << " +" << c.rows.size() - 1;
        EXPECT_EQ(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
    }
    // The menu leaves up and down enabled for this pair, yet the block to move is empty: the menu
    // state alone does not say that a move will happen.
    select({r0, h0});
    EXPECT_TRUE(tree->movableBlock(1).isEmpty()) << "rows under two parents move nowhere";
    select({r1, r2});
    // Argument 1 asks for the block to move up and 0 for down. With r0 above and nothing below, r1
    // and r2 can only go up.
    EXPECT_EQ(tree->movableBlock(1), (QList<uint>{r1->id(), r2->id()}));
    EXPECT_TRUE(tree->movableBlock(0).isEmpty());
    tree->selectionModel()->clearSelection();
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(TreeTest, MaximumWidthFollowsTheFirstFourColumns)
{
    tree->show();
    // These widths add up to 280, and the limit of 328 leaves 48 beyond them. With the first
    // column at 200 the sum is 334 and the limit 382; the fifth column does not count.
    const int widths[] = {146, 70, 32, 32};
    for (int c = 0; c < 4; ++c)
        tree->header()->resizeSection(c, widths[c]);
    EXPECT_EQ(tree->maximumWidth(), 328);
    tree->header()->resizeSection(0, 200);
    EXPECT_EQ(tree->maximumWidth(), 382);
    tree->header()->resizeSection(4, 90);
    EXPECT_EQ(tree->maximumWidth(), 382);
}

TEST_F(TreeTest, ScrollingReportsTheScrollBarValue)
{
    // Sixty rows in a view 200 high give the scroll bar enough range to accept the value 7.
    for (int i = 0; i < 60; ++i)
        addAction(QString::number(i), {0});
    tree->resize(300, 200);
    tree->show();
    QSignalSpy scrolled(tree.get(), &KeyFrameTreeView::scrollContentsBySignal);
    tree->verticalScrollBar()->setValue(7);
    ASSERT_FALSE(scrolled.isEmpty());
    // The second argument is the bar's position, not the distance moved, which Qt's own
    // scrollContentsBy would receive as -7.
    EXPECT_EQ(scrolled.last()[1].toInt(), 7);
}

TEST_F(TreeTest, ChangeOfKindReplacesActionsInPlaceAsOneUndoStep)
{
    AniAction *g = addGroup("g");
    AniAction *first = createAniAction(AniKindMove, 1000, int(g->id()), {});
    first->setName(QStringLiteral("m1"));
    doc->addAction(first, true);
    // The action in the middle is not selected. It shows that each replacement takes its
    // predecessor's place instead of being appended to the group.
    AniAction *keep = addAction("keep", {0, 500}, g->id());
    AniAction *second = createAniAction(AniKindMove, 3000, int(g->id()), {});
    second->setName(QStringLiteral("m2"));
    doc->addAction(second, true);
    // The ids are copied now because the two actions leave the document when their kind changes.
    const uint firstId = first->id(), secondId = second->id();
    const int steps = doc->undoStepCount();

    select({first, second});
    QAction *rotate = nullptr;
    // Each submenu entry carries its kind as data, so the search doesn't depend on the entry's
    // text or position.
    for (QAction *entry : contextAction(5)->menu()->actions())
        if (entry->data().toInt() == AniKindRotate)
            rotate = entry;
    ASSERT_NE(rotate, nullptr);
    QSignalSpy changedType(tree.get(), &KeyFrameTreeView::sigChangeType);
    rotate->trigger();
    // One signal covers the whole selection, although two actions are replaced.
    EXPECT_EQ(changedType.size(), 1);
    EXPECT_EQ(doc->action(firstId), nullptr);
    EXPECT_EQ(doc->action(secondId), nullptr);

    std::vector<const AniAction *> members;
    // The list may hold null entries, which are skipped, and it is sorted by list index afterwards
    // because its own order is not relied on.
    for (AniAction *a : doc->allActions())
        if (a && a->parentId() == g->id())
            members.push_back(a);
    std::sort(members.begin(), members.end(),
              [](const AniAction *a, const AniAction *b) { return a->listIndex() < b->listIndex(); });
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]->aniType(), AniKindRotate);
    EXPECT_EQ(members[0]->name(), QStringLiteral("<新动作>"));
    EXPECT_EQ(members[0]->startTime(), 1000u);
    // The replacement keeps the start time and takes a new length: 1000 to 3000, whatever the old
    // action held.
    EXPECT_EQ(members[0]->endTime(), 3000u);
    EXPECT_EQ(members[1], keep);
    EXPECT_EQ(members[2]->aniType(), AniKindRotate);
    EXPECT_EQ(members[2]->startTime(), 3000u);
    EXPECT_EQ(treeOutline(*tree), "g(<新动作>,keep,<新动作>)");
    // Merging must be closed again, or later edits would join this undo step.
    EXPECT_FALSE(doc->isUndoMerging());

    // Two removals and two additions count as a single step, so one undo restores both actions,
    // their names and their places.
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(treeOutline(*tree), "g(m1,keep,m2)");
    EXPECT_EQ(documentOutline(doc), "g(m1,keep,m2)");
}

TEST_F(TreeTest, SelectActionRowAddsToTheSelectionAndBecomesCurrent)
{
    AniAction *a = addAction("a", {0});
    AniAction *b = addAction("b", {0});
    tree->selectActionRow(int(a->id()));
    tree->selectActionRow(int(b->id()));
    EXPECT_EQ(tree->selectedIdSet(), QSet<uint>({a->id(), b->id()}));
    EXPECT_EQ(tree->currentActionId(), b->id());
    // Selected ids come in the order of the rows, independent of the order of selection.
    EXPECT_EQ(tree->selectedIdsInTreeOrder(), (QList<uint>{a->id(), b->id()}));
    // An id without a row leaves the current action alone.
    tree->selectActionRow(12345);
    EXPECT_EQ(tree->currentActionId(), b->id());
}

// --- drag and drop through the model's drag data ---------------------------------

namespace {

struct Drop
{
    QList<uint> ids;
    // Stays -2 when no drop was signalled. The value -1 would be ambiguous, as Qt uses it for a
    // drop onto an item or empty space.
    int row = -2;
    uint parent = 0;
};

} // namespace

class TreeDragTest : public TreeTest
{
protected:
    std::unique_ptr<QMimeData> dragOf(std::initializer_list<const AniAction *> actions)
    {
        // Passes all five cells of each row, as a view with row selection does, so the model has
        // to reduce them to one id per row.
        QModelIndexList cells;
        for (const AniAction *a : actions)
            for (int c = 0; c < 5; ++c)
                cells << indexOf(a, c);
        return std::unique_ptr<QMimeData>(tree->treeModel()->mimeData(cells));
    }
    Drop drop(const QMimeData *data, int row, const QModelIndex &parent)
    {
        QSignalSpy spy(tree.get(), &KeyFrameTreeView::sigDragDropData);
        // The model answers false even for a drop it hands on. Qt's view then does not treat the
        // drop as a finished move and removes no rows; the move itself is left to the receiver of
        // the signal.
        EXPECT_FALSE(tree->treeModel()->dropMimeData(data, Qt::MoveAction, row, 0, parent));
        Drop d;
        if (!spy.isEmpty()) {
            d.ids = spy[0][0].value<QList<uint>>();
            d.row = spy[0][1].toInt();
            d.parent = spy[0][2].toUInt();
        }
        return d;
    }
    // Column 2 is tested because a drop may hit any cell of the row.
    bool dropEnabled(const AniAction *a) const { return tree->model()->flags(indexOf(a, 2)) & Qt::ItemIsDropEnabled; }
    bool topLevelDropEnabled() const { return tree->treeModel()->invisibleRootItem()->isDropEnabled(); }
};

TEST_F(TreeDragTest, DropTargetsDependOnWhatIsDragged)
{
    AniAction *g = addGroup("g");
    AniAction *h = addGroup("h");
    AniAction *a = addAction("a", {0});
    AniAction *cam = addAction("cam", {0, 1000}, 0, AniKindCamera);

    // Creating the drag data also sets the drop flags in the model, so the checks have to come
    // before the next dragOf().
    auto actions = dragOf({a, cam});
    EXPECT_TRUE(topLevelDropEnabled());
    EXPECT_TRUE(dropEnabled(g));
    EXPECT_FALSE(dropEnabled(a));
    EXPECT_EQ(static_cast<KeyFrameTreeMimeData *>(actions.get())->ids(), QSet<uint>({a->id(), cam->id()}));
    EXPECT_EQ(tree->treeModel()->mimeTypes(), QStringList{"KeyFrameTreeMimeData"});
    EXPECT_EQ(actions->formats(), QStringList{"KeyFrameTreeMimeData"});

    auto groups = dragOf({g});
    EXPECT_TRUE(topLevelDropEnabled());
    EXPECT_FALSE(dropEnabled(h)) << "a group never goes into a group";

    // Groups and actions dragged together have no valid target: the top level and the groups both
    // refuse, and the id set is empty.
    auto mixed = dragOf({h, a});
    EXPECT_FALSE(topLevelDropEnabled());
    EXPECT_FALSE(dropEnabled(g));
    EXPECT_TRUE(static_cast<KeyFrameTreeMimeData *>(mixed.get())->ids().isEmpty());
}

TEST_F(TreeDragTest, DropsAreHandedOnInDisplayOrderAndCountedAsTheDocumentCounts)
{
    AniAction *a = addAction("a", {0});
    AniAction *b = addAction("b", {0});
    AniAction *c = addAction("c", {0});
    AniAction *d = addAction("d", {0});
    AniAction *g = addGroup("g");
    AniAction *m = addAction("m", {0}, g->id());

    // The first of four dropped between the third and the fourth: the view
    // reports row 3 with the dragged row still in place, the document
    // counts among the other three, where that place is row 2.
    Drop first = drop(dragOf({a}).get(), 3, QModelIndex());
    EXPECT_EQ(first.ids, QList<uint>{a->id()});
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(first.parent, 0u);

    // Two top-level rows onto a group: appended, in display order.
    Drop onto = drop(dragOf({c, b}).get(), -1, indexOf(g, 3));
    EXPECT_EQ(onto.ids, (QList<uint>{b->id(), c->id()}));
    // The group already holds m at row 0, so the appended rows begin at 1.
    EXPECT_EQ(onto.row, 1);
    EXPECT_EQ(onto.parent, g->id());

    // From the group to the top level between the first and second rows.
    Drop out = drop(dragOf({m}).get(), 1, QModelIndex());
    EXPECT_EQ(out.ids, QList<uint>{m->id()});
    // The dragged row lies in another parent, so nothing is subtracted from the drop row 1.
    EXPECT_EQ(out.row, 1);
    EXPECT_EQ(out.parent, 0u);

    // Upwards nothing above the drop row is dragged.
    EXPECT_EQ(drop(dragOf({d}).get(), 1, QModelIndex()).row, 1);

    EXPECT_EQ(drop(dragOf({a}).get(), -1, QModelIndex()).row, -2) << "empty viewport: nothing";
    QMimeData foreign;
    // The format name matches, so the name alone is not enough for the model to accept the data.
    foreign.setData("KeyFrameTreeMimeData", "1");
    EXPECT_EQ(drop(&foreign, 0, QModelIndex()).row, -2) << "drag data of another source: nothing";
}
