/*
 * Checks the element tree view on a small tree: which actions a selection enables, how rows move
 * between and within groups, and how selection, sorting and batch renaming behave. A test selects
 * rows by element id, calls a slot or triggers an action, then compares the tree text, the
 * selection and the signals sent. The view works on the model of the process-wide manager, so the
 * fixture loads it before and clears it after a test. The last tests tie the view to a button list
 * and to a scene's selection set.
 */
#include "ElementTreeFixture.h"

#include <ElementList.h>
#include <MessageBoxes.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>
#include <NodeElementRename.h>
#include <NodeElementView.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace QuillonModule;
using namespace elementtreetest;

namespace {

// A(1): 11 12 13, B(2): 21 22, default group(3): 31.
class ElementViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document elements must exist before the grouping is loaded, since its members refer
        // to their ids.
        setDocumentElements({11, 12, 13, 21, 22, 31});
        manager->load(1, grouping({{1, 1, "A", {11, 12, 13}}, {2, 1, "B", {21, 22}}, {3, 2, "", {31}}}));
        // Several rows have to be selectable at once for the multi-row cases.
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(300, 400);
        view.show();
    }
    void TearDown() override
    {
        manager->clear();
        clearDocument();
    }
    QModelIndex index(quint64 id) { return model->findItem(id)->index(); }
    void select(std::vector<quint64> ids)
    {
        // Clearing first keeps one selection from leaking into the next. The rows are then added
        // one by one, and selecting a group adds its elements too.
        view.selectionModel()->clear();
        for (quint64 id : ids)
            view.selectionModel()->select(index(id), QItemSelectionModel::Select);
    }
    // The mask holds one bit per action, at the position of its enum value: action 3 is tested
    // with 1 << 3, that is 8.
    bool enabled(int action) { return view.menuStateMask() & (1u << action); }
    QSet<UINT64> selectedIds()
    {
        QSet<UINT64> ids;
        view.GetSelectIds(ids);
        return ids;
    }

    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    NodeElementModel *model = manager->model();
    NodeElementView view;
};

TEST_F(ElementViewTest, MenuStateBySelection)
{
    using V = NodeElementView;
    // Here on and off list just the actions that matter for a selection; actions in neither list
    // are not checked.
    struct Case
    {
        const char *what;
        std::vector<quint64> selected;
        std::vector<int> on, off;
    };
    const Case cases[] = {
        {"first two of three top-level rows", {1, 2}, {V::ActionMoveDown, V::ActionDelGroup, V::ActionBatchRename},
         {V::ActionMoveUp, V::ActionRename}},
        {"last element of a group", {13}, {V::ActionMoveUp, V::ActionRename, V::ActionMoveTo},
         {V::ActionMoveDown, V::ActionBatchRename, V::ActionDelGroup}},
        {"first two elements of a group", {11, 12}, {V::ActionMoveDown, V::ActionBatchRename}, {V::ActionMoveUp}},
        {"elements of two groups", {11, 21}, {V::ActionMoveTo}, {V::ActionMoveUp, V::ActionMoveDown}},
        {"a group and an element of another", {1, 21}, {}, {V::ActionMoveUp, V::ActionMoveDown}},
        {"a group (with its elements)", {1}, {V::ActionBatchRename, V::ActionDelGroup, V::ActionMoveDown},
         {V::ActionRename, V::ActionMoveUp}},
        {"the default group", {3}, {V::ActionMoveUp}, {V::ActionDelGroup, V::ActionMoveDown}},
        {"two groups apart", {1, 3}, {}, {V::ActionMoveUp, V::ActionMoveDown}},
    };
    for (const Case &c : cases) {
        select(c.selected);
        // Actions from 0 to ActionNewGroup are expected on for whatever is selected. The loop
        // relies on the enum order, so an action that depends on the selection must be placed
        // after ActionNewGroup.
        for (int action = 0; action <= V::ActionNewGroup; ++action)
            EXPECT_TRUE(enabled(action)) << c.what << " always " << action;
        for (int action : c.on)
            EXPECT_TRUE(enabled(action)) << c.what << " on " << action;
        for (int action : c.off)
            EXPECT_FALSE(enabled(action)) << c.what << " off " << action;
        // The QAction has to agree with the mask, as buttons and menu show the action's state.
        EXPECT_EQ(view.elementAction(V::ActionMoveUp)->isEnabled(), enabled(V::ActionMoveUp)) << c.what;
    }
}

TEST_F(ElementViewTest, SelectingAGroupSelectsItsElements)
{
    QSignalSpy selected(&view, &NodeElementView::sigSelectedEDOIds);
    view.SetSelectIds({2});
    EXPECT_EQ(selectedIds(), (QSet<UINT64>{2, 21, 22}));
    ASSERT_FALSE(selected.isEmpty());
    // The signal carries the group's own id as well as those of its elements.
    EXPECT_EQ(selected.last().at(0).value<QSet<EDOID>>(), (QSet<EDOID>{2, 21, 22}));
    // Id 99 has no row and is passed over without disturbing the other two.
    view.SetSelectIds({12, 31, 99});
    EXPECT_EQ(selectedIds(), (QSet<UINT64>{12, 31}));
    view.SetSelectIds({1});
    view.selectionModel()->select(index(1), QItemSelectionModel::Deselect);
    EXPECT_EQ(selectedIds(), (QSet<UINT64>{11, 12, 13})) << "deselecting a group keeps its elements";
}

TEST_F(ElementViewTest, MoveUpAndDown)
{
    QSignalSpy moved(&view, &NodeElementView::sigItemsPosMoved);
    select({13});
    // The current row is set apart from the selection, because the move must carry it along too.
    view.setCurrentIndex(index(13));
    view.SlotMoveUp();
    EXPECT_EQ(treeText(*model), QStringLiteral("A[11 13 12] B[21 22] 默认分组[31]"));
    EXPECT_EQ(view.currentIndex(), index(13));
    EXPECT_EQ(moved.last().at(0).value<QSet<UINT64>>(), (QSet<UINT64>{13}));

    // 11 and 13 now fill rows 0 and 1. The block cannot go up, so the tree stays and no signal is
    // sent.
    select({11, 13});
    moved.clear();
    view.SlotMoveUp();
    EXPECT_EQ(treeText(*model), QStringLiteral("A[11 13 12] B[21 22] 默认分组[31]")) << "at the edge: nothing";
    EXPECT_TRUE(moved.isEmpty());
    // The block moves as one: 12, the row below it, ends up above, and 11 and 13 keep their order.
    view.SlotMoveDown();
    EXPECT_EQ(treeText(*model), QStringLiteral("A[12 11 13] B[21 22] 默认分组[31]"));

    select({1});
    view.SlotMoveDown();
    EXPECT_EQ(treeText(*model), QStringLiteral("B[21 22] A[12 11 13] 默认分组[31]"));
    EXPECT_EQ(selectedIds(), (QSet<UINT64>{1, 11, 12, 13})) << "the moved block stays selected";
}

TEST_F(ElementViewTest, NewGroupMoveToAndUngroup)
{
    QSignalSpy moved(&view, &NodeElementView::sigItemsPosMoved);
    model->SlotDeSelectAll();
    // One ticked element of three is what makes the new group partially checked further down.
    model->findItem(12)->setCheckState(Qt::Checked);
    select({11, 12, 21});
    view.elementAction(NodeElementView::ActionNewGroup)->trigger();
    EXPECT_EQ(treeText(*model), QStringLiteral("A[13] B[22] 默认分组[31] 新建编组[11 12 21]"));
    // The new group is appended after A, B and the default group, hence row 3.
    QStandardItem *group = model->item(3);
    EXPECT_NE(view.viewport()->findChild<QLineEdit *>(), nullptr) << "the group's name is being edited";
    EXPECT_EQ(view.currentIndex(), group->index());
    EXPECT_EQ(group->checkState(), Qt::PartiallyChecked) << "follows its elements";
    EXPECT_EQ(moved.last().at(0).value<QSet<UINT64>>(), (QSet<UINT64>{11, 12, 21}));

    // Move to: the submenu lists the top-level rows; groups in the selection stop it.
    select({13, 31});
    QList<QAction *> entries = view.moveToMenu()->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("B"));
    view.SlotMoveItemsToGroup(entries[1]);
    // The moved rows go to the end of B, and A and the default group remain although they are now
    // empty.
    EXPECT_EQ(treeText(*model), QStringLiteral("A[] B[22 13 31] 默认分组[] 新建编组[11 12 21]"));
    select({2, 11});
    // A group is selected, so the tree must stay as it is. value(0) gives null for an empty menu,
    // where an index operator would not allow that.
    view.SlotMoveItemsToGroup(view.moveToMenu()->actions().value(0));
    EXPECT_EQ(treeText(*model), QStringLiteral("A[] B[22 13 31] 默认分组[] 新建编组[11 12 21]"));

    // Ungroup a user group with the default group: the elements move, the
    // default group stays and says so.
    setMessageBoxesUnattended(true);
    // Unattended boxes write their text to stderr, so the capture has to start before the slot
    // runs and be collected before the check.
    testing::internal::CaptureStderr();
    moved.clear();
    select({2, 3});
    view.SlotDelGroup();
    const std::string warned = testing::internal::GetCapturedStderr();
    setMessageBoxesUnattended(false);
    EXPECT_EQ(treeText(*model), QStringLiteral("A[] 默认分组[22 13 31] 新建编组[11 12 21]"));
    EXPECT_NE(warned.find("ZYV+技术管理系统: 默认分组 是默认分组，不能解组！"), std::string::npos) << warned;
    EXPECT_EQ(moved.last().at(0).value<QSet<UINT64>>(), (QSet<UINT64>{22, 13, 31}));
}

TEST_F(ElementViewTest, SortAlternatesStartingAscending)
{
    model->findItem(3)->setData(QStringLiteral("C"), Qt::EditRole);
    // 11 becomes number 20, so ascending order by name is 12, 13, 20, which differs from the order
    // by id.
    model->findItem(11)->setData(QStringLiteral("构件#20"), Qt::EditRole);
    QAction *sort = view.elementAction(NodeElementView::ActionSortByName);
    sort->trigger();
    EXPECT_EQ(treeText(*model), QStringLiteral("A[12 13 11] B[21 22] C[31]"));
    sort->trigger();
    EXPECT_EQ(treeText(*model), QStringLiteral("C[31] B[22 21] A[11 13 12]"));
}

TEST_F(ElementViewTest, BatchRenameNumbersTheSelection)
{
    QSignalSpy changed(&view, &NodeElementView::sigCheckedChanged);
    select({12, 13});
    // The trigger below blocks in the dialog's own event loop, so the answer is queued beforehand
    // and runs inside that loop. Accepting the untouched dialog gives its default name, numbered
    // from 1.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<NodeElementRename *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    view.elementAction(NodeElementView::ActionBatchRename)->trigger();
    EXPECT_EQ(model->findItem(12)->text(), QStringLiteral("构件名称1"));
    EXPECT_EQ(model->findItem(13)->text(), QStringLiteral("构件名称2"));
    EXPECT_EQ(changed.count(), 1) << "one notification for the batch";
    // Nine marks stand for three groups and six elements, still checked.
    EXPECT_EQ(checkText(*model), QStringLiteral("ccccccccc")) << "renames leave the check boxes";
}

TEST_F(ElementViewTest, ResetEnablesTheListButtons)
{
    // host is declared before list so that list is destroyed first; in the other order the parent
    // would delete a child that lives on the stack.
    QWidget host;
    ElementList list(&host);
    NodeElementView *tree = list.elementView();
    auto *newGroup = list.findChild<QToolButton *>(QStringLiteral("m_btnNewGroup"));
    ASSERT_NE(newGroup, nullptr);
    EXPECT_EQ(newGroup->toolTip(), QStringLiteral("新建编组"));
    EXPECT_EQ(newGroup->defaultAction(), tree->elementAction(NodeElementView::ActionNewGroup));
    manager->clear();
    for (const char *name : {"m_btnNewGroup", "m_btnDelGroup", "m_btnBatchRename", "m_btnSortByName"})
        EXPECT_FALSE(list.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::NoContextMenu);
    // A null grouping is enough: a load without stored groups also brings the buttons and the menu
    // back.
    manager->load(1, Json::Value());
    for (const char *name : {"m_btnNewGroup", "m_btnDelGroup", "m_btnBatchRename", "m_btnSortByName"})
        EXPECT_TRUE(list.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(tree->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("构件列表"));
    EXPECT_FALSE(list.isWindow());
}

// A stand-in for the 3D view's selection set: ids in, ids out.
class SelectionSetProbe : public QObject
{
    Q_OBJECT
public:
    // The probe is a QObject declared in a source file, which is why the moc output is included at
    // the end.
    QSet<UINT64> shown;
signals:
    void selectionChanged(const QSet<UINT64> &ids);
public slots:
    void highlight(const QSet<EDOID> &ids) { shown = ids; }
};

TEST_F(ElementViewTest, SelectionTravelsToAndFromTheView)
{
    SelectionSetProbe scene;
    // The two connections form a ring: selectionChanged sets the view's selection, which reports
    // to highlight. It ends there because highlight emits nothing.
    QObject::connect(&view, &NodeElementView::sigSelectedEDOIds, &scene, &SelectionSetProbe::highlight);
    QObject::connect(&scene, &SelectionSetProbe::selectionChanged, &view, &NodeElementView::SetSelectIds);
    select({2});
    EXPECT_EQ(scene.shown, (QSet<UINT64>{2, 21, 22}));
    emit scene.selectionChanged({11, 31});
    EXPECT_EQ(selectedIds(), (QSet<UINT64>{11, 31}));
    EXPECT_EQ(scene.shown, (QSet<UINT64>{11, 31}));
    // Checked elements are shown: hiding in the scene unticks them.
    view.setCheckedIds({11, 12, 13}, Qt::Unchecked);
    // With its three elements unticked, group 1 is unticked as well and so is reported with them.
    EXPECT_EQ(view.checkedIds(Qt::Unchecked), (QSet<UINT64>{1, 11, 12, 13}));
}

} // namespace

#include "NodeElementViewTest.moc"
