/*
 * Checks that a grid model built on table views shows, edits, sorts and rebuilds the right rows,
 * flat, as a self tree and as master and detail, and that layout rules and changed fields take
 * effect. The tests fill tables through a GridFixture, build a Grid from a layout and views,
 * change one side and compare texts, flags or row nodes on the other. A shown grid rebuilds for
 * table changes from the event loop, so processEvents() has to run before rows or signal counts
 * are compared. Event handlers live on a test's stack while the tables and sources they hang on
 * belong to the fixture, so they are detached before the test ends.
 */
#include "GridTestSupport.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Three items with one view and one grid over them. The table order, the order by quantity and the
// row numbers are all easy to tell apart, so a mixed-up row shows in the texts.
struct FlatGrid : ::testing::Test {
    void SetUp() override
    {
        // The last argument is the kind: 2 shows as "混凝土", and the rows that leave it out show
        // "钢筋". The quantities 12, 5 and 8 add up to the 25 expected in the total row.
        f.addItem(1, QStringLiteral("梁"), 12, 3, 0, 2);
        f.addItem(2, QStringLiteral("板"), 5, 1);
        f.addItem(3, QStringLiteral("柱"), 8, 2);
        // Only the first row gets a day and a price. The other two keep null values, which have to
        // show as empty text.
        f.items.records(0).setAsString(QStringLiteral("day"), QStringLiteral("2024-03-05"));
        f.items.records(0).setAsFloat(QStringLiteral("price"), 2.5);
        // The view is kept beside the grid so that a test can filter it or read its sort
        // expression from outside while the grid shows it.
        view = f.items.createView();
        grid = std::make_unique<Grid>(itemsLayout, std::vector<QVTView>{view});
    }
    QModelIndex at(int row, int col) const { return grid->model.index(row, col); }
    // Members are destroyed in reverse order: the grid goes first, then the view, then the tables
    // that both read. Keep this order when adding members.
    GridFixture f;
    QVTView view;
    std::unique_ptr<Grid> grid;
};

} // namespace

TEST_F(FlatGrid, ShowsEveryKindOfDisplayExpression)
{
    ASSERT_EQ(grid->model.rowCount(), 3);
    EXPECT_EQ(grid->column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(grid->column(1), QStringList({"梁", "板", "柱"}));
    EXPECT_EQ(grid->column(3), QStringList({"混凝土", "钢筋", "钢筋"}));
    EXPECT_EQ(grid->column(4), QStringList({"2024-03-05", "", ""}));
    EXPECT_EQ(grid->cell(0, 6), QStringLiteral("2.5"));
    EXPECT_EQ(grid->model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("基本 - 名称"));
    // Rule colour on rows with qty > 10, layout alignment of the row number.
    EXPECT_EQ(at(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(at(1, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(at(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(grid->source.totalText(0, 2), QStringLiteral("25"));
    EXPECT_EQ(grid->source.totalText(0, 1), QStringLiteral("合计"));
}

// Writes one row through the model and reads each value back from the record, so that the
// conversion from editor value to stored value is tested and not just the displayed text.
TEST_F(FlatGrid, EditsGoThroughTheRecordSetters)
{
    QVTRecord r = f.items.records(1);
    int events = 0;
    // Counts finished field updates. As the total must equal the number of cases, each accepted
    // edit has to raise exactly one event, with no extra one from converting the value.
    QVTAfterUpdateFieldEventHandler after([&](IQVTField *, bool) { ++events; });
    attachAfterUpdateFieldEvent(f.items, QStringLiteral("*"), after.handle(), true, true);
    // A column may accept several forms of a value. The kind column takes the caption "混凝土" and
    // stores 2, or takes the stored number itself; the day column takes a day number or a QDate,
    // and both end up as an ISO date text.
    const struct {
        int column;
        QVariant value;
        const char *field;
        QString stored;
    } cases[] = {
        {1, QStringLiteral("墙"), "name", QStringLiteral("墙")},
        {2, 42, "qty", QStringLiteral("42")},
        {3, QStringLiteral("混凝土"), "kind", QStringLiteral("2")},
        {3, 1, "kind", QStringLiteral("1")},
        {4, qvt::dateToDayNumber(QDate(2025, 1, 31)), "day", QStringLiteral("2025-01-31")},
        {4, QDate(2025, 2, 1), "day", QStringLiteral("2025-02-01")},
        {5, true, "done", QStringLiteral("true")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_TRUE(grid->model.flags(at(1, c.column)) & Qt::ItemIsEditable);
        EXPECT_TRUE(grid->model.setData(at(1, c.column), c.value));
        EXPECT_EQ(r.asString(QLatin1String(c.field)), c.stored);
    }
    // Compared before the refused edits below, so the count covers the accepted ones only.
    EXPECT_EQ(events, int(std::size(cases)));
    EXPECT_EQ(grid->cell(1, 3), QStringLiteral("钢筋"));
    // An unknown caption and a read-only column change nothing.
    EXPECT_FALSE(grid->model.setData(at(1, 3), QStringLiteral("木")));
    EXPECT_FALSE(grid->model.flags(at(1, 6)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model.setData(at(1, 6), 9.0));
    EXPECT_FALSE(grid->model.setData(at(1, 0), 9));
    // The handler is a local object and the table outlives it, so it must be detached before the
    // test returns.
    detachAfterUpdateFieldEvent(f.items, QStringLiteral("*"), after.handle(), true);
}

TEST_F(FlatGrid, VetoedEditLeavesTheCellUnchanged)
{
    // Refuses the text "bad" and leaves the accept flag alone for anything else, which lets the
    // later "good" through.
    QVTBeforeUpdateFieldEventHandler veto([](IQVTField *, const QVariant &v, bool, bool *accept) {
        if (v.toString() == QLatin1String("bad"))
            *accept = false;
    });
    attachBeforeUpdateFieldEvent(f.items, QStringLiteral("name"), veto.handle(), true, true);
    QSignalSpy changed(&grid->model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(grid->model.setData(at(0, 1), QStringLiteral("bad")));
    EXPECT_EQ(grid->cell(0, 1), QStringLiteral("梁"));
    EXPECT_EQ(changed.count(), 1); // the row repaints what the table holds
    EXPECT_TRUE(grid->model.setData(at(0, 1), QStringLiteral("good")));
    EXPECT_EQ(grid->cell(0, 1), QStringLiteral("good"));
    detachBeforeUpdateFieldEvent(f.items, QStringLiteral("name"), veto.handle(), true);
}

TEST_F(FlatGrid, SortsThroughTheViewsAndUnsorts)
{
    // Descending quantities are 12, 8, 5, hence 梁, 柱, 板, an order that neither the table nor the
    // names give by chance.
    grid->model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(grid->column(1), QStringList({"梁", "柱", "板"}));
    grid->model.sort(1, Qt::AscendingOrder);
    // Sorting by a column header ends up in the view itself: an ascending sort is the bare field
    // name, replacing the earlier sort by quantity.
    EXPECT_EQ(view.sortExpr(), QStringLiteral("name"));
    grid->source.unSort();
    EXPECT_EQ(grid->column(1), QStringList({"梁", "板", "柱"}));
    EXPECT_EQ(f.names(view), QStringList({"梁", "板", "柱"})); // the table order is untouched
}

TEST_F(FlatGrid, ResetsOnceForTableChangesAndHoldsBackInsideUpdates)
{
    QSignalSpy resets(&grid->model, &QAbstractItemModel::modelReset);
    QSignalSpy values(&grid->model, &QAbstractItemModel::dataChanged);
    // While the update is open the grid must go on showing its old three rows, even with the event
    // loop running and five items already in the table.
    f.model.beginUpdate();
    f.addItem(4, QStringLiteral("d"), 1);
    f.addItem(5, QStringLiteral("e"), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(grid->model.rowCount(), 3);
    f.model.endUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(grid->model.rowCount(), 5);
    // Changes outside a bracket coalesce into one rebuild.
    f.addItem(6, QStringLiteral("f"), 1);
    // Removes 梁, the first item. With one row added and one removed the count stays at five, so
    // the names are compared to prove that the rebuild took in both changes.
    f.items.remove(f.items.records(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(grid->column(1), QStringList({"板", "柱", "d", "e", "f"}));
    // A value change keeps the rows and repaints.
    values.clear();
    f.items.records(0).setAsString(QStringLiteral("name"), QStringLiteral("板2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_GE(values.count(), 1);
    EXPECT_EQ(grid->cell(0, 1), QStringLiteral("板2"));
    // A new filter resets the grid.
    view.setFilter(QStringLiteral("qty > 1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->column(1), QStringList({"板2", "柱"}));
}

TEST_F(FlatGrid, CurrentRecordFollowsBothWaysAndSurvivesResets)
{
    QSignalSpy current(&grid->model, &QVTDataSourceModel::currentChanged);
    // Refers to 柱, which stays in the table to the end. When it is refused as current record
    // further down, the reason is the inactive source and not a deleted record.
    const QVTRecord r = f.items.records(2);
    grid->source.setCurrentRecord(r);
    EXPECT_EQ(grid->model.currentIndex().row(), 2);
    EXPECT_EQ(current.count(), 1);
    grid->model.setCurrentIndex(at(1, 1));
    EXPECT_EQ(grid->source.currentRecord(), f.items.records(1));
    // The current record is tied to the record and not to the row number: 板 moves from row 1 to
    // row 0 and the current index moves with it.
    grid->model.sort(2, Qt::AscendingOrder); // 板 5, 柱 8, 梁 12
    EXPECT_EQ(grid->source.currentRecord(), f.items.records(1));
    EXPECT_EQ(grid->model.currentIndex().row(), 0);
    // Deleting the current record leaves no current record; the source does not move on to a
    // neighbour.
    f.items.remove(f.items.records(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->source.currentRecord());
    // An inactive source shows nothing and ignores current records.
    grid->source.setActive(false);
    EXPECT_EQ(grid->model.rowCount(), 0);
    grid->source.setCurrentRecord(r);
    EXPECT_FALSE(grid->source.currentRecord());
}

namespace {

// One object answers three callback lists. Each method changes the value only for the cells it
// cares about and otherwise leaves what the grid had worked out.
struct Events : QVTQueryCellAttributeEvent, QVTQueryCellValueEvent, QVTQueryEditHideEvent {
    void onQueryCellAttribute(QVTCustomRowNode *node, int, const QVTField &field, const QVTRecord &, int role, QVariant &value) override
    {
        // Rows count from zero here, so the third row of the fixture, number 2, is an even one and
        // gets the grey.
        if (role == Qt::BackgroundRole && node->rowNo() % 2 == 0)
            value = QColor(244, 244, 244);
        // The field can be empty for a cell, so it is tested before its value is read.
        if (role == Qt::ToolTipRole && field)
            value = field.asVariant();
    }
    void onQueryCellValue(QVTCustomRowNode *, int column, const QVTField &, const QVTRecord &r, int role, QVariant &value) override
    {
        // Answers for the display role alone. The price 2.5 of the first row is kept, and the two
        // null prices turn into a dash.
        if (column == 6 && role == Qt::DisplayRole && r.dataIsNull(QStringLiteral("price")))
            value = QStringLiteral("-");
    }
    void onQueryEditHide(QVTCustomRowNode *, int, const QVTField &field, const QVTRecord &, QVariant &value) override
    {
        // Runs between the editor and the record: "  墙  " typed into the name column is stored as
        // "墙".
        if (field.name() == QLatin1String("name"))
            value = value.toString().trimmed();
    }
};

} // namespace

TEST_F(FlatGrid, CallbacksAnswerAttributesValuesAndEdits)
{
    Events e;
    grid->source.queryCellAttributeEventList().append(&e);
    grid->source.queryCellValueEventList().append(&e);
    grid->source.queryEditHideEventList().append(&e);
    EXPECT_EQ(at(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(244, 244, 244));
    EXPECT_EQ(at(1, 2).data(Qt::ToolTipRole).toInt(), 5);
    EXPECT_EQ(grid->column(6), QStringList({"2.5", "-", "-"}));
    EXPECT_TRUE(grid->model.setData(at(1, 1), QStringLiteral("  墙  ")));
    EXPECT_EQ(f.items.records(1).asString(QStringLiteral("name")), QStringLiteral("墙"));
    // The callback object dies with this test body while the grid belongs to the fixture, so all
    // three lists must drop it first.
    grid->source.queryCellAttributeEventList().remove(&e);
    grid->source.queryCellValueEventList().remove(&e);
    grid->source.queryEditHideEventList().remove(&e);
    // The dash is gone without a refresh in between, so callback answers are not kept in the
    // cells.
    EXPECT_EQ(grid->cell(1, 6), QString());
}

// ------------------------------------------------------------------ trees

namespace {

// A has the children A1 and A2, A1 has the child A1a, and B stands alone. The last two items name
// each other as parent, so no path leads from them to a top row.
struct TreeGrid : ::testing::Test {
    void SetUp() override
    {
        f.addItem(1, QStringLiteral("A"), 1);
        f.addItem(2, QStringLiteral("A1"), 2, 0, 1);
        f.addItem(3, QStringLiteral("A1a"), 3, 0, 2);
        f.addItem(4, QStringLiteral("B"), 4);
        f.addItem(5, QStringLiteral("A2"), 5, 0, 1);
        f.addItem(6, QStringLiteral("loop1"), 0, 0, 7); // a parent cycle
        f.addItem(7, QStringLiteral("loop2"), 0, 0, 6);
    }
    GridFixture f;
};

} // namespace

// Children are found by parent id and not by position: A2 comes after B in the table and still
// hangs under A.
TEST_F(TreeGrid, SelfTreeHangsChildrenUnderParents)
{
    Grid grid(treeLayout, {f.items.createView()});
    ASSERT_EQ(grid.model.rowCount(), 2);
    EXPECT_EQ(grid.column(1), QStringList({"A", "B"}));
    const QModelIndex a = grid.model.index(0, 0);
    EXPECT_EQ(grid.column(1, a), QStringList({"A1", "A2"}));
    // Row numbers restart under each parent. A1 and A2 have the ids 2 and 5 but show 1 and 2.
    EXPECT_EQ(grid.column(0, a), QStringList({"1", "2"}));
    const QModelIndex a1 = grid.model.index(0, 0, a);
    EXPECT_EQ(grid.column(1, a1), QStringList({"A1a"}));
    // Top rows have level 0, so A1a below A1 below A has level 2.
    EXPECT_EQ(grid.source.findRowNode(f.items.findByID64(3))->level(), 2);
    // Items in a parent cycle are left out of the tree, and looking one up gives null instead of
    // looping.
    EXPECT_EQ(grid.source.findRowNode(f.items.findByID64(6)), nullptr);
    // "@IsLeaf = false" makes quantities of parent rows read-only.
    EXPECT_FALSE(grid.model.flags(grid.model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model.flags(grid.model.index(0, 2, a1)) & Qt::ItemIsEditable);
}

TEST_F(TreeGrid, FilteredViewDropsRowsAndFindRowNodeSaysSo)
{
    // Only A1 has the quantity 2. The view drops that single row and leaves its child in, which is
    // the case under test.
    QVTView v = f.items.createView(QStringLiteral("qty <> 2"));
    Grid grid(treeLayout, {v});
    // A1 is filtered out: its child A1a has no shown parent and stands on top.
    EXPECT_EQ(grid.column(1), QStringList({"A", "A1a", "B"}));
    EXPECT_EQ(grid.source.findRowNode(f.items.findByID64(2)), nullptr);
    EXPECT_NE(grid.source.findRowNode(f.items.findByID64(5)), nullptr);
}

TEST_F(TreeGrid, DetailViewsHangUnderTheirMasters)
{
    f.addPart(11, 1, QStringLiteral("p1"), 1.5);
    f.addPart(12, 4, QStringLiteral("p2"), 2);
    f.addPart(13, 1, QStringLiteral("p3"), 3);
    // No item has the id 99, so this part has no master row to hang under and must get no node.
    f.addPart(14, 99, QStringLiteral("orphan"), 4);
    {
        SCOPED_TRACE("link taken from the detail table's link field");
        // An item added with parent 0 has a null parent_id, so this filter leaves just A and B as
        // master rows.
        Grid grid(masterLayout, {f.items.createView(QStringLiteral("parent_id is null")), f.parts.createView()});
        EXPECT_EQ(grid.column(1), QStringList({"A", "B"}));
        const QModelIndex a = grid.model.index(0, 0);
        EXPECT_EQ(grid.column(1, a), QStringList({"p1", "p3"}));
        EXPECT_EQ(grid.column(2, a), QStringList({"1.5", "3"}));
        EXPECT_EQ(grid.source.findRowNode(f.parts.findByID64(14)), nullptr);
        EXPECT_TRUE(grid.model.flags(grid.model.index(0, 1, a)) & Qt::ItemIsEditable);
        EXPECT_EQ(grid.model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), qvtgrid::layoutColor(13824223));
    }
    {
        SCOPED_TRACE("placement given by view infos, with the items' own tree");
        Grid grid(masterLayout, {});
        // The first view stands on top, marked by -1, and builds its own tree from parent_id and
        // id. The second names view 0 as its master and matches that view's id with its own
        // item_id.
        grid.model.setViewInfos({QVTViewInfo(true, true, true, -1, f.items.createView(), {}, {}, QStringLiteral("parent_id"), QStringLiteral("id")),
                                 QVTViewInfo(false, true, true, 0, f.parts.createView(), QStringLiteral("id"), QStringLiteral("item_id"))});
        EXPECT_EQ(grid.column(1), QStringList({"A", "B"}));
        const QModelIndex a = grid.model.index(0, 0);
        // Both kinds of children share one parent row: the items of its own tree come first, then
        // the parts.
        EXPECT_EQ(grid.column(1, a), QStringList({"A1", "A2", "p1", "p3"}));
        EXPECT_EQ(grid.column(1, grid.model.index(1, 0)), QStringList({"p2"}));
    }
}

// Rows built in steps while the source is inactive, then shown.
namespace {

// Every shown row, depth first: its record id and depth.
QStringList shownRows(const QVTDataSource &source)
{
    QStringList out;
    // An entry reads id@level/row. For example "12@1/0" is record 12, one level down, as the first
    // child of its parent.
    for (const QVTCustomRowNode *n : source.rowNodes())
        out << QStringLiteral("%1@%2/%3").arg(n->record().id64()).arg(n->level()).arg(n->row());
    return out;
}

// Steps until the rows are ready; the steps it took.
int prepareInSteps(QVTDataSource &source)
{
    // Starts at one because the call that finally returns true is a step as well and does not pass
    // through the loop body.
    int steps = 1;
    // The deadline has already expired on entry, so each call does the least work it can. The loop
    // ends only because such a call still moves the build forward.
    while (!source.prepareRows(QDeadlineTimer(0)))
        ++steps;
    return steps;
}

} // namespace

// Compares a build in small steps with a build in one go for three ways of placing rows, and
// checks that an inactive source neither shows rows nor sends a reset while it prepares.
TEST_F(TreeGrid, RowsBuiltInStepsEqualRowsBuiltAtOnce)
{
    // Enough rows that an expired deadline ends many steps.
    for (int i = 0; i < 300; ++i) {
        // Makes chains of three: item 100 stands on top, 101 hangs under 100 and 102 under 101,
        // then 103 starts the next chain. This gives 100 top rows, each with two levels below it.
        f.addItem(quint64(100 + i), QStringLiteral("i%1").arg(i), i, 0, i % 3 ? quint64(100 + i - 1) : 0);
        // Each of these items gets one part whose item_id is the item's id, so detail rows appear
        // at every depth of the chains.
        f.addPart(quint64(1000 + i), quint64(100 + i), QStringLiteral("p%1").arg(i), i);
    }
    const struct {
        const char *name;
        QList<QVTViewInfo> infos;
    } cases[] = {
        {"self tree", {QVTViewInfo(true, true, true, -1, f.items.createView(), {}, {}, QStringLiteral("parent_id"), QStringLiteral("id"))}},
        {"tree with details",
         {QVTViewInfo(true, true, true, -1, f.items.createView(), {}, {}, QStringLiteral("parent_id"), QStringLiteral("id")),
          QVTViewInfo(false, true, true, 0, f.parts.createView(), QStringLiteral("id"), QStringLiteral("item_id"))}},
        {"details by text keys",
         {QVTViewInfo(true, true, true, -1, f.items.createView(QStringLiteral("parent_id is null"))),
          QVTViewInfo(false, true, true, 0, f.parts.createView(), QStringLiteral("id"), QStringLiteral("item_id"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid(masterLayout, {});
        grid.model.setViewInfos(c.infos);
        const QStringList atOnce = shownRows(grid.source);
        // Guards against an empty comparison. The smallest case is the last one: 102 top items, A
        // and B among them, and 100 parts make 202 rows.
        ASSERT_GT(atOnce.size(), 200);
        grid.source.setActive(false);
        EXPECT_TRUE(shownRows(grid.source).isEmpty());
        // Attached after the source was switched off, so it counts only resets from preparing and
        // activating.
        QSignalSpy resets(&grid.model, &QAbstractItemModel::modelReset);
        EXPECT_GT(prepareInSteps(grid.source), 2);
        EXPECT_TRUE(grid.source.rowsPrepared());
        EXPECT_EQ(grid.model.rowCount(), 0) << "nothing is shown before the activation";
        EXPECT_EQ(resets.count(), 0);
        grid.source.setActive(true);
        // Activation uses up the prepared rows, and showing them costs a single reset.
        EXPECT_FALSE(grid.source.rowsPrepared());
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(shownRows(grid.source), atOnce);
        // Item 397 starts a chain of its own (297 divides by 3), so it is a top row and is shown
        // in all three cases.
        EXPECT_NE(grid.source.findRowNode(f.items.findByID64(397)), nullptr);
        // An active source builds as it always did.
        EXPECT_TRUE(grid.source.prepareRows(QDeadlineTimer(0)));
        EXPECT_EQ(shownRows(grid.source), atOnce);
    }
}

// Rows prepared while inactive may be out of date by the time they are shown. Each change is made
// after a full build and after a single step, and activation must still show the present data.
TEST_F(TreeGrid, RowsBuiltInStepsGiveWayToChangesMadeBeforeTheActivation)
{
    f.addPart(11, 1, QStringLiteral("p1"), 1.5);
    QVTView items = f.items.createView(QStringLiteral("parent_id is null"));
    // Builds a fresh grid, prepares it wholly or by one step, applies the change and activates.
    // The refresh afterwards forces a new build, so a stale prepared row would show up as a
    // difference.
    const auto rowsAfter = [&](const std::function<void()> &change, bool partial) {
        Grid grid(masterLayout, {items, f.parts.createView()});
        grid.source.setActive(false);
        if (partial)
            grid.source.prepareRows(QDeadlineTimer(0));
        else
            prepareInSteps(grid.source);
        change();
        grid.source.setActive(true);
        const QStringList shown = shownRows(grid.source);
        grid.source.refresh();
        EXPECT_EQ(shown, shownRows(grid.source)) << "the activation showed what a build now shows";
        return shown;
    };
    // Both passes expect the same lists, so every change is undone before the next pass: the
    // filter is put back and the parts 12 and 13 are removed.
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partly built" : "built");
        EXPECT_EQ(rowsAfter([&] { f.addPart(12, 4, QStringLiteral("p2"), 2); }, partial), QStringList({"1@0/0", "11@1/0", "4@0/1", "12@1/0"}));
        EXPECT_EQ(rowsAfter([&] { items.setFilter(QStringLiteral("name = 'B'")); }, partial), QStringList({"4@0/0", "12@1/0"}));
        items.setFilter(QStringLiteral("parent_id is null"));
        EXPECT_EQ(rowsAfter([&] { f.parts.remove(f.parts.findByID64(12)); }, partial), QStringList({"1@0/0", "11@1/0", "4@0/1"}));
        // Inside an update the tables hold their notices back.
        EXPECT_EQ(rowsAfter([&] {
            f.model.beginUpdate();
            f.addPart(13, 4, QStringLiteral("p3"), 3);
        }, partial), QStringList({"1@0/0", "11@1/0", "4@0/1", "13@1/0"}));
        f.model.endUpdate();
        f.parts.remove(f.parts.findByID64(13));
    }
}

// --------------------------------------------------------- model tester

namespace {

// Qt takes a plain function as message handler, which cannot capture anything, so the counter and
// the previous handler have to be globals.
int g_modelWarnings = 0;
QtMessageHandler g_previous = nullptr;
void countModelWarnings(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // The category may be null, so it is tested first. Wrapping it in a QByteArray compares the
    // text and not the two pointers.
    if (ctx.category && QByteArray(ctx.category) == "qt.modeltest" && type >= QtWarningMsg)
        ++g_modelWarnings;
    // Every message is passed on, counted or not, so the usual log output stays complete.
    if (g_previous)
        g_previous(type, ctx, msg);
}

} // namespace

TEST_F(TreeGrid, ModelTesterAcceptsFlatMasterDetailAndTreeGrids)
{
    f.addPart(11, 1, QStringLiteral("p1"), 1.5);
    f.addPart(12, 4, QStringLiteral("p2"), 2);
    g_modelWarnings = 0;
    g_previous = qInstallMessageHandler(countModelWarnings);
    const struct {
        const char *name;
        QString layout;
        bool detail;
    } cases[] = {{"flat", itemsLayout, false}, {"tree", treeLayout, false}, {"master/detail", masterLayout, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Kept under its own name besides going into the list, because the filter is changed later
        // while the grid shows the view.
        QVTView items = f.items.createView();
        std::vector<QVTView> views{items};
        if (c.detail)
            views.push_back(f.parts.createView());
        Grid grid(c.layout, views);
        // In warning mode the tester logs what it finds instead of stopping, and the message
        // handler counts it. Being declared after the grid, the tester is destroyed before the
        // model it watches.
        QAbstractItemModelTester tester(&grid.model, QAbstractItemModelTester::FailureReportingMode::Warning);
        // Resets, value edits through the model, filters and sorts.
        f.addItem(20, QStringLiteral("new"), 7, 0, 1);
        QCoreApplication::processEvents();
        grid.model.setData(grid.model.index(0, 1), QStringLiteral("renamed"));
        QCoreApplication::processEvents();
        items.setFilter(QStringLiteral("qty < 5"));
        QCoreApplication::processEvents();
        grid.model.sort(1, Qt::DescendingOrder);
        if (c.detail)
            f.addPart(21, 20, QStringLiteral("p9"), 1);
        // Item 20 is added again in the next case, so it has to be gone by the end of this one.
        f.items.remove(f.items.findByID64(20));
        QCoreApplication::processEvents();
        grid.source.setActive(false);
        grid.source.setActive(true);
        EXPECT_GT(grid.model.rowCount(), 0);
        items.setFilter(QString());
        QCoreApplication::processEvents();
    }
    // Put back before the test ends, so that messages from later tests are no longer counted here.
    qInstallMessageHandler(g_previous);
    EXPECT_EQ(g_modelWarnings, 0);
}

// Each rule has two halves: the field condition picks columns and the record condition picks rows,
// and the rule applies where both hold. The three records differ just enough that every rule hits
// some rows and misses others.
TEST(GridRules, HideMergeAndEditStyleRulesPickCellsByFieldAndRecord)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("a"), 20, 0, 0, 2);
    f.addItem(2, QStringLiteral("b"), 5, 0, 0, 2);
    f.addItem(3, QStringLiteral("c"), 5, 0, 0, 1);
    QVTGridSetting *g = QVTGridSetting::createQVTGridSetting();
    g->setColCount(3);
    KRVTableSetting *ts = g->addTableSetting();
    ts->fieldSettings(0)->setDisplayExpr(QStringLiteral("=name"));
    ts->fieldSettings(0)->setEditFieldName(QStringLiteral("name"));
    ts->fieldSettings(1)->setDisplayExpr(QStringLiteral("=&kind"));
    ts->fieldSettings(1)->setEditFieldName(QStringLiteral("&kind"));
    ts->fieldSettings(2)->setDisplayExpr(QStringLiteral("=qty"));
    // Returns the rule after adding it, so that a caller can still set the part only its type
    // needs, such as a style or a merge expression. This has to happen before the grid is built
    // from the setting.
    auto rule = [&](int type, const char *fields, const char *records) {
        auto *r = new KRVGridRule(type);
        r->setFieldCondition(QLatin1String(fields));
        r->setRecordCondition(QLatin1String(records));
        ts->addRule(r);
        return r;
    };
    rule(grtHide, "EditFieldName = 'name'", "qty > 10");
    // Picks columns 0 and 1, but only for record c, the one with kind 1. Record a has kind 2 and
    // keeps the drop-down of its column.
    rule(grtEditStyle, "EditFieldName = '&kind' or Column = '0'", "kind = 1")->setEditStyle(esColor);
    // An empty record condition leaves no row out. The quantities 20, 5, 5 then show as 20, 5 and
    // an empty cell, since the third equals the one above it.
    rule(grtMerge, "FieldName = 'qty'", "")->setMergeExpr(QStringLiteral("qty"));
    // The column test leaves the first column alone and the record test leaves b alone, so a
    // single cell becomes read-only.
    rule(grtReadOnly, "EditFieldName <> '&kind' and Column = '0'", "name = 'b'");
    Grid grid(g, {f.items.createView()});
    QVTGridDataSource &source = grid.source;
    QVTGridDataSourceModel &model = grid.model;
    ASSERT_TRUE(source.errorString().isEmpty()) << source.errorString().toStdString();
    auto cell = [&](int r, int c) { return model.index(r, c).data().toString(); };
    auto node = [&](int r) { return model.rowNode(model.index(r, 0)); };
    EXPECT_EQ(cell(0, 0), QString()); // hidden
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable); // read-only rule
    EXPECT_TRUE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(source.cellEditStyle(node(0), 1), int(esDropDown));
    EXPECT_EQ(source.cellEditStyle(node(2), 1), int(esColor));
    EXPECT_EQ(source.cellEditStyle(node(2), 0), int(esColor));
    EXPECT_EQ(QStringList({cell(0, 2), cell(1, 2), cell(2, 2)}), QStringList({"20", "5", ""})); // merged with the row above
}

// Uses the read-only rule as a probe: the columns that lose their editable flag are the ones the
// condition picked.
TEST(GridRules, FieldConditionsAreExpressionsOverTheColumnFacts)
{
    // Two of the conditions differ only in their brackets. With the "or" in brackets, "Column <>
    // 0" applies to both sides and leaves column 2; with the "and" in brackets, column 0 stays in
    // through its name.
    const struct {
        const char *condition;
        const char *readOnly; // columns the read-only rule picks, or "error"
    } cases[] = {
        {"Column = 9", ""},
        {"EditFieldName = 'name'", "0"},
        {"editfieldname = 'NAME'", "0"}, // names and texts without case
        {"(EditFieldName = 'name' or Column = 2) and Column <> 0", "2"},
        {"EditFieldName = 'name' or (Column = 2 and Column <> 0)", "02"},
        {"not (Column = 1)", "02"},
        {"((Column = 1))", "1"},
        {"Column >= 1 and DisplayExpr like '%qty%'", "2"},
        {"EditFieldName = '&kind' or Column = '0'", "01"},
        {"FieldName <> 'kind' and ExtraData = ''", "02"},
        {"Column in (0, 2)", "02"},
        {"(Column = 0", "error"},
        {"Nope = 'x'", "error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        GridFixture f;
        f.addItem(1, QStringLiteral("a"), 20);
        QVTGridSetting *g = QVTGridSetting::createQVTGridSetting();
        g->setColCount(3);
        KRVTableSetting *ts = g->addTableSetting();
        // All three columns have an edit field and would be editable, so a missing flag can come
        // only from the rule.
        const char *shown[][2] = {{"=name", "name"}, {"=&kind", "&kind"}, {"=qty", "qty"}};
        for (int col = 0; col < 3; ++col) {
            ts->fieldSettings(col)->setDisplayExpr(QLatin1String(shown[col][0]));
            ts->fieldSettings(col)->setEditFieldName(QLatin1String(shown[col][1]));
        }
        auto *r = new KRVGridRule(grtReadOnly);
        // The name serves to find the rule in the error text: a condition that cannot be compiled
        // has to be reported with the rule it belongs to.
        r->setName(QStringLiteral("locked"));
        r->setFieldCondition(QString::fromUtf8(c.condition));
        ts->addRule(r);
        Grid grid(g, {f.items.createView()});
        if (QLatin1String(c.readOnly) == QLatin1String("error")) {
            EXPECT_TRUE(grid.source.errorString().contains(QLatin1String("locked"))) << grid.source.errorString().toStdString();
            continue;
        }
        ASSERT_TRUE(grid.source.errorString().isEmpty()) << grid.source.errorString().toStdString();
        // Collects the column numbers from left to right, so columns 0 and 2 give "02", the form
        // used in the table of cases.
        QString locked;
        for (int col = 0; col < 3; ++col)
            if (!(grid.model.flags(grid.model.index(0, col)) & Qt::ItemIsEditable))
                locked += QString::number(col);
        EXPECT_EQ(locked, QLatin1String(c.readOnly));
    }
}

// A grid resolves field names when it is built. Changing the schema under it must lead to new
// lookups on refresh, not to reading another field by its old position.
TEST(GridSchema, FieldsChangedUnderAShownGridAreCompiledAgain)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("a"), 3);
    Grid grid(itemsLayout, {f.items.createView()});
    ASSERT_EQ(grid.cell(0, 2), QStringLiteral("3"));
    // A field in front of the shown ones moves every field's position.
    f.model.setMode(qmDesign);
    // Fields are changed between switching to design mode and back to normal mode. The same list
    // is used again for the second change below.
    QVTFieldSchemas fs = f.items.tableSchema().fieldSchemas();
    QVTFieldSchema extra = fs.add(qfkData);
    extra.setFieldName(QStringLiteral("extra"));
    fs.remove(fs.indexOf(QStringLiteral("parent_id")));
    f.model.setMode(qmNormal);
    grid.source.refresh();
    EXPECT_EQ(grid.cell(0, 1), QStringLiteral("a"));
    // Writing shows more than reading: with an outdated position the 9 would land in some other
    // field, so the quantity and the untouched name are both read back.
    EXPECT_TRUE(grid.model.setData(grid.model.index(0, 2), 9));
    EXPECT_EQ(f.items.records(0).asInteger(QStringLiteral("qty")), 9);
    EXPECT_EQ(f.items.records(0).asString(QStringLiteral("name")), QStringLiteral("a"));
    // A shown field removed: the grid names it and shows nothing.
    f.model.setMode(qmDesign);
    fs.remove(fs.indexOf(QStringLiteral("qty")));
    f.model.setMode(qmNormal);
    grid.source.refresh();
    // With a shown field gone the grid reports the field and has no rows at all, instead of
    // showing the remaining columns.
    EXPECT_TRUE(grid.source.errorString().contains(QLatin1String("qty")));
    EXPECT_EQ(grid.model.rowCount(), 0);
}
