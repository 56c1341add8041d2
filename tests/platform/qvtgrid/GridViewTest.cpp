/*
 * Drives the grid view as a user would, with clicks, keys, scrolling and editing, and checks what
 * shows and what reaches the records. Most flat-grid cases share a fixture of three items, while
 * the tree cases build their own tables with parent ids. Changes go into the fixture's table and
 * come back through data source and model to the view, so the tests run the event loop before they
 * look at rows or geometry. Indexes are looked up again after a change, since a reset makes old
 * ones invalid.
 */
#include "GridTestSupport.h"
#include "KRVAbstractButtonEdit.h"
#include "KorvanMultiHeaderView.h"
#include "QVTDeleteAction.h"
#include "QVTGridDeleteAction.h"
#include "QVTMoveDownAction.h"
#include "QVTMoveUpAction.h"
#include "QVTDefaultItemDelegate.h"
#include "XInfoFrame.h"
#include "XToolTipFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Three items whose order numbers differ from their ids: sorted by order_no, rows 0, 1 and 2 hold
// ids 2, 3 and 1 (板, 柱, 梁). The row numbers and ids in the tests below rest on this.
struct ViewGrid : ::testing::Test {
    void SetUp() override
    {
        f.addItem(1, QStringLiteral("梁"), 12, 3);
        f.addItem(2, QStringLiteral("板"), 5, 1);
        f.addItem(3, QStringLiteral("柱"), 8, 2);
        view = f.items.createView();
        view.sort(QStringLiteral("order_no"));
        grid = std::make_unique<Grid>(itemsLayout, std::vector<QVTView>{view}, true);
        grid->view->show();
        // Runs the events posted by show(), so that the tests start from a laid-out view.
        QCoreApplication::processEvents();
    }
    QModelIndex at(int row, int col) const { return grid->model.index(row, col); }
    // Reads the names from the fixture's own view, not through the model, so it shows the order of
    // the data itself.
    QStringList orderNames() const { return f.names(view); }
    // The grid is declared last and so destroyed first, while the table and the view it reads
    // still exist.
    GridFixture f;
    QVTView view;
    std::unique_ptr<Grid> grid;
};

} // namespace

TEST_F(ViewGrid, TakesTheLayoutLook)
{
    QVTTableView &v = *grid->view;
    EXPECT_EQ(v.columnWidth(1), 120);
    EXPECT_EQ(v.fixedColumnCount(), 1);
    EXPECT_EQ(v.treePosition(), 1);
    auto *h = qobject_cast<KorvanMultiHeaderView *>(v.header());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->sizeHint().height(), 40); // two title rows of 20
    // The section has a single title that fills both title rows: 60 wide and as high as the whole
    // header.
    EXPECT_EQ(h->SectionRect(2), QRect(h->sectionViewportPosition(2), 0, 60, h->height()));
    v.setColumnHiddenByIdentity(QStringLiteral("qty"), true);
    EXPECT_TRUE(v.isColumnHidden(2));
    EXPECT_TRUE(h->SectionRect(2).isEmpty());
    // Hidden by identity survives a reset.
    f.addItem(4, QStringLiteral("墙"), 1, 4);
    // The row count is read after the event loop has run, so the test does not depend on the model
    // following the table at once.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model.rowCount(), 4);
    EXPECT_TRUE(v.isColumnHidden(2));
    v.setColumnHiddenByIdentity(QStringLiteral("qty"), false);
    EXPECT_FALSE(v.isColumnHidden(2));
    // The frozen row-number column appears once the grid scrolls sideways.
    v.resize(200, 200);
    // The fixed column takes 30, the name 120 and the quantity 60; these 210 px already exceed the
    // 200 px window, so there is something to scroll.
    QCoreApplication::processEvents();
    v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(v.frozenView());
    EXPECT_TRUE(v.frozenView()->isVisible());
    EXPECT_EQ(v.frozenView()->width(), 30);
    v.grab().save(testsupport::artifactPath(QStringLiteral("qvtgrid-flat.png")));
    // The total includes the row added above: 12 + 5 + 8 + 1 = 26.
    EXPECT_EQ(v.footerText(0, 2), QStringLiteral("26"));
}

// The button goes down over the grid and comes up over a second window; the frame with the width
// has to close all the same.
TEST_F(ViewGrid, WidthFrameEndsWithTheDragWhereverItIsReleased)
{
    QVTTableView &v = *grid->view;
    QWidget other;
    other.setGeometry(900, 0, 120, 80);
    other.show();
    // The mouse events below go to native windows, so both must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QHeaderView *h = v.header();
    const int width = h->sectionSize(1);
    // The press is sent to the window, so the point is mapped from the header's viewport to the
    // grid's own coordinates.
    const QPoint onSection = h->viewport()->mapTo(&v, QPoint(h->sectionViewportPosition(1) + width / 2, 5));
    // The press on the header holds the button while the section grows.
    QTest::mousePress(v.windowHandle(), Qt::LeftButton, Qt::NoModifier, onSection);
    h->resizeSection(1, width + 30);
    auto *frame = v.findChild<XInfoFrame *>();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    // The layout's width is 120, so the frame reads 150 after the resize.
    EXPECT_EQ(frame->text(), QStringLiteral("宽度: %1").arg(width + 30));
    QTest::mouseRelease(other.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible()) << "released over another window";
}

TEST_F(ViewGrid, HeaderAndFooterKeepTheirRoomAroundTheRows)
{
    QVTTableView &v = *grid->view;
    // Ids 4 to 30 make 30 rows, more than fit in any of the sizes below, so scrolling to the
    // bottom really moves the rows.
    for (int i = 4; i <= 30; ++i)
        f.addItem(quint64(i), QStringLiteral("项%1").arg(i), i, i);
    QCoreApplication::processEvents();
    // The first two cases differ in the footer alone. The last goes back to no footer after two
    // totals rows, so the room they took has to be given back.
    const struct {
        int footerRows;
        QSize size;
    } cases[] = {{0, {700, 300}}, {1, {700, 300}}, {2, {500, 220}}, {0, {400, 180}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 footer rows, %2x%3").arg(c.footerRows).arg(c.size.width()).arg(c.size.height()).toStdString());
        v.setTotalRowCount(c.footerRows);
        v.resize(c.size);
        QCoreApplication::processEvents();
        const QRect header = v.header()->geometry();
        const QRect rows = v.viewport()->geometry();
        EXPECT_GE(header.top(), 0) << "the header lies inside the grid";
        EXPECT_EQ(header.height(), v.header()->sizeHint().height());
        // QRect::bottom() is top + height - 1, hence the + 1: a header at 0 with height 40 has
        // bottom 39, and the rows start at 40.
        EXPECT_EQ(header.bottom() + 1, rows.top()) << "the rows start below the header";
        EXPECT_EQ(v.footer()->isVisible(), c.footerRows > 0);
        if (c.footerRows > 0) {
            EXPECT_EQ(v.footer()->geometry().top(), rows.bottom() + 1);
            EXPECT_EQ(v.footer()->height(), c.footerRows * v.totalRowHeight());
        }
        // The last row scrolls fully into the rows' area, not under the footer.
        v.scrollToBottom();
        QCoreApplication::processEvents();
        // visualRect() is in viewport coordinates, so it is compared with the viewport's rect()
        // and not with its geometry().
        const QRect last = v.visualRect(grid->model.index(grid->model.rowCount() - 1, 1));
        EXPECT_TRUE(v.viewport()->rect().contains(last)) << last.y() << "+" << last.height() << " in " << rows.height();
    }
}

TEST_F(ViewGrid, RowsLieBetweenTheTitleRowsAndTheFooter)
{
    QVTTableView &v = *grid->view;
    for (int totals : {0, 1, 2}) {
        SCOPED_TRACE(totals);
        v.setTotalRowCount(totals);
        // Wide enough for every column: no horizontal scroll bar.
        v.resize(600, 200 + totals);
        QCoreApplication::processEvents();
        const QRect rows = v.viewport()->geometry();
        EXPECT_EQ(v.header()->geometry().top(), v.frameWidth());
        EXPECT_EQ(rows.top(), v.header()->geometry().bottom() + 1);
        // What the frame and the rows leave over must be exactly the header and the totals rows,
        // with no gap and no scroll bar.
        EXPECT_EQ(v.height() - v.frameWidth() * 2 - rows.height(), v.header()->height() + totals * v.totalRowHeight());
    }
}

TEST_F(ViewGrid, SelectedRecordsTreeIndexAndSorting)
{
    QVTTableView &v = *grid->view;
    EXPECT_EQ(grid->column(1), QStringList({"板", "柱", "梁"}));
    // Row 2 is selected before row 0, yet the records are expected in row order: 板 first, then 梁.
    v.selectionModel()->select(at(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    v.selectionModel()->select(at(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto recs = v.selectedRecords();
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].asString(QStringLiteral("name")), QStringLiteral("板"));
    EXPECT_EQ(recs[1].asString(QStringLiteral("name")), QStringLiteral("梁"));
    // Id 3 has order number 2, so it sits in the second row, whichever column is asked for.
    EXPECT_EQ(v.treeIndex(f.items.findByID64(3), 2).row(), 1);
    EXPECT_EQ(v.rowNode(at(1, 0))->record(), f.items.findByID64(3));
    // Quantities 12, 8 and 5 in descending order give 梁, 柱, 板.
    v.sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(grid->column(1), QStringList({"梁", "柱", "板"}));
}

TEST_F(ViewGrid, MoveActionsExchangeOrderNumbers)
{
    QVTMoveUpAction up(QStringLiteral("上移"), nullptr);
    QVTMoveDownAction down(QStringLiteral("下移"), nullptr);
    up.setDataSource(&grid->source);
    down.setDataSource(&grid->source);
    // Nothing is current yet, so there is no row to move.
    EXPECT_FALSE(up.isEnabled());
    grid->source.setCurrentRecord(f.items.findByID64(3)); // 柱, second
    EXPECT_TRUE(up.isEnabled());
    // 柱 goes from 2 to 1 and 板 from 1 to 2; 梁 keeps 3.
    up.trigger();
    EXPECT_EQ(orderNames(), QStringList({"柱", "板", "梁"}));
    EXPECT_EQ(f.items.findByID64(3).asInteger(QStringLiteral("order_no")), 1);
    EXPECT_EQ(f.items.findByID64(2).asInteger(QStringLiteral("order_no")), 2);
    EXPECT_EQ(grid->source.currentRecord(), f.items.findByID64(3));
    EXPECT_FALSE(up.isEnabled()); // now first
    // The first step exchanges 柱 with 板 (1 and 2), the second with 梁 (2 and 3), which leaves 柱
    // last.
    down.trigger();
    down.trigger();
    EXPECT_EQ(orderNames(), QStringList({"板", "梁", "柱"}));
    EXPECT_FALSE(down.isEnabled());
    EXPECT_EQ(grid->view->currentIndex().row(), 2);
    // Equal order numbers are numbered first so that the move shows.
    for (int i = 0; i < f.items.recordCount(); ++i)
        f.items.records(i).setAsInteger(QStringLiteral("order_no"), 0);
    // With every number at 0 an exchange would change nothing. After numbering, 板 has 2 and 柱 has
    // 3; the move then swaps them, and 板 ends in the third row.
    QCoreApplication::processEvents();
    grid->source.setCurrentRecord(f.items.findByID64(2));
    down.trigger();
    EXPECT_EQ(f.items.findByID64(2).asInteger(QStringLiteral("order_no")), 3);
    EXPECT_EQ(f.items.findByID64(3).asInteger(QStringLiteral("order_no")), 2);
    EXPECT_EQ(grid->source.findRowNode(f.items.findByID64(2))->row(), 2);
}

TEST_F(ViewGrid, DeleteActionRemovesTheCurrentRow)
{
    QVTDeleteAction del(QStringLiteral("删除"), nullptr);
    del.setDataSource(&grid->source);
    EXPECT_FALSE(del.isEnabled());
    grid->source.setCurrentRecord(f.items.findByID64(3));
    ASSERT_TRUE(del.isEnabled());
    del.trigger();
    EXPECT_EQ(f.items.recordCount(), 2);
    EXPECT_EQ(grid->column(1), QStringList({"板", "梁"}));
    // 柱 was in the middle; the row that moves up into its place, 梁, becomes current.
    EXPECT_EQ(grid->source.currentRecord(), f.items.findByID64(1));
}

// Answers the next question box with the button; its text is kept.
void answerQuestion(QMessageBox::StandardButton button, QString *text)
{
    // Call this before the action is triggered: the question box blocks its caller, and the timer
    // fires inside the box's own event loop. The string must live until then.
    QTimer::singleShot(0, [button, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No box is up yet, so the timer is set again; this repeats until one appears.
        if (!box) {
            answerQuestion(button, text);
            return;
        }
        *text = box->text();
        // The text is taken before the click, because the click closes the box. The box has to
        // offer the button asked for.
        box->button(button)->click();
    });
}

TEST_F(ViewGrid, GridDeleteActionAsksBeforeDeleting)
{
    QVTGridDeleteAction del(QStringLiteral("删除"), nullptr);
    // The action gets its data source from the grid; it is not set separately.
    del.setGrid(grid->view.get());
    EXPECT_EQ(del.dataSource(), &grid->source);
    del.setConfirmMessage(QStringLiteral("确定要删除?"));
    grid->source.setCurrentRecord(f.items.findByID64(3));
    ASSERT_TRUE(del.isEnabled());
    QString asked;
    // Answering No keeps all three records; the second round answers Yes and removes id 3.
    answerQuestion(QMessageBox::No, &asked);
    del.trigger();
    EXPECT_EQ(asked, QStringLiteral("确定要删除?"));
    EXPECT_EQ(f.items.recordCount(), 3);
    answerQuestion(QMessageBox::Yes, &asked);
    del.trigger();
    EXPECT_EQ(f.items.recordCount(), 2);
    EXPECT_TRUE(f.items.findByID64(3).isNull());
    // Without a message it deletes at once.
    del.setConfirmMessage(QString());
    grid->source.setCurrentRecord(f.items.findByID64(1));
    del.trigger();
    EXPECT_EQ(f.items.recordCount(), 1);
}

TEST_F(ViewGrid, IndexWidgetsGoWithTheNextReset)
{
    // The view takes ownership of the button in setIndexWidget(); the QPointer turns null once the
    // button is destroyed.
    QPointer<QPushButton> button = new QPushButton(QStringLiteral("打开"));
    grid->view->setIndexWidget(at(0, 1), button);
    EXPECT_EQ(grid->view->indexWidget(at(0, 1)), button.data());
    f.addItem(4, QStringLiteral("墙"), 1, 4);
    QCoreApplication::processEvents();
    // processEvents() may leave deferred deletions waiting when no event loop is running, so they
    // are delivered explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull());
}

TEST_F(ViewGrid, CopyOnlyWhenAllowed)
{
    // The X clipboard is shared by every test process on the display, so
    // the copy is observed through the view's signal.
    QVTTableView &v = *grid->view;
    v.setFocus();
    v.selectionModel()->select(at(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy copied(&v, &KRVTableView::copied);
    v.setAllowCopy(false);
    // sendEvent() delivers the key straight to the view and returns when it is handled, so the
    // signal count can be read at once.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&v, &copy);
    EXPECT_EQ(copied.count(), 0);
    v.setAllowCopy(true);
    QKeyEvent copy2(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&v, &copy2);
    ASSERT_EQ(copied.count(), 1);
    // Tab-separated cells of row 0: the row number 1 (the id is 2), name, quantity and kind. The
    // check leaves the columns after these open.
    EXPECT_TRUE(copied[0][0].toString().startsWith(QStringLiteral("1\t板\t5\t钢筋")));
}

TEST_F(ViewGrid, EditorsFollowTheEditStyle)
{
    QVTTableView &v = *grid->view;
    // The editor classes are compared by name because QExpandingLineEdit is private to Qt and has
    // no public header.
    const struct {
        int column;
        const char *editorClass; // null: no editor
    } cases[] = {{1, "QExpandingLineEdit"}, {3, "QComboBox"}, {4, "QDateEdit"}, {5, nullptr}, {6, nullptr}, {0, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        v.setCurrentIndex(at(0, c.column));
        v.edit(at(0, c.column));
        // An editor opened by edit() is also found through indexWidget(); null means that the cell
        // opened none.
        QWidget *editor = v.indexWidget(at(0, c.column));
        if (!c.editorClass) {
            EXPECT_EQ(editor, nullptr);
            continue;
        }
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->inherits(c.editorClass)) << editor->metaObject()->className();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            EXPECT_EQ(combo->count(), 2);
            EXPECT_EQ(combo->currentText(), QStringLiteral("钢筋"));
            // Picks the second entry, for which the record is expected to hold 2.
            combo->setCurrentIndex(1);
        }
        if (auto *date = qobject_cast<QDateEdit *>(editor))
            date->setDate(QDate(2026, 12, 16));
        // Writes the value and closes the editor before the next column is edited.
        v.commitDataAndCloseEditor();
    }
    // Row 0 is id 2. The record is a handle on live data: it is fetched before the click below and
    // still shows the value the click sets.
    const QVTRecord r = f.items.findByID64(2);
    EXPECT_EQ(r.asInteger(QStringLiteral("kind")), 2);
    EXPECT_EQ(r.asString(QStringLiteral("day")), QStringLiteral("2026-12-16"));
    // The check-box column toggles on a click.
    const QRect cell = v.visualRect(at(0, 5));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(r.asBoolean(QStringLiteral("done")));
}

namespace {

// A delegate of the kind the pages write: chooses its own styles.
class StyleDelegate : public QVTDefaultItemDelegate
{
public:
    using QVTDefaultItemDelegate::editStyle;
    // The style is chosen by data column, which does not count the fixed one: data column 0 is
    // grid column 1. The using declaration above keeps the base class's other overloads visible,
    // which this override would otherwise hide.
    int editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const override
    {
        if (dataColumn == 0) // name, after the fixed column
            return esEllipsisButton;
        if (dataColumn == 1)
            return esSlider;
        // Columns without a choice of their own keep the style the layout gives them.
        return QVTDefaultItemDelegate::editStyle(node, dataColumn, readOnly);
    }
    void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &) const override
    {
        edit->lineEdit()->setPlaceholderText(QStringLiteral("..."));
        ++prepared;
    }
    // Counts how often the button edit was set up; mutable because the hook that raises it is
    // const.
    mutable int prepared = 0;
};

} // namespace

TEST_F(ViewGrid, DerivedDelegatesChooseStylesAndGetTheButtonClick)
{
    QVTTableView &v = *grid->view;
    auto *d = new StyleDelegate;
    // A view does not take ownership of its delegate, so the parent sees to its deletion.
    d->setParent(&v);
    v.setItemDelegate(d);
    QSignalSpy clicked(d, &KorvanDefaultItemDelegate::ellipsisButtonClicked);
    v.edit(at(1, 1));
    auto *edit = qobject_cast<KRVAbstractButtonEdit *>(v.indexWidget(at(1, 1)));
    ASSERT_TRUE(edit);
    EXPECT_EQ(d->prepared, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("柱"));
    edit->button()->click();
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the index of the cell being edited, which tells the receiver the row the
    // button belongs to.
    EXPECT_EQ(clicked[0][0].value<QModelIndex>(), at(1, 1));
    // The first editor is closed before the quantity in the same row is edited.
    v.forceCloseEditor();
    v.edit(at(1, 2));
    auto *slider = qobject_cast<QSlider *>(v.indexWidget(at(1, 2)));
    ASSERT_TRUE(slider);
    // The slider opens at the record's quantity, 8; the commit below has to bring 40 back into the
    // record.
    EXPECT_EQ(slider->value(), 8);
    slider->setValue(40);
    v.commitDataAndCloseEditor();
    EXPECT_EQ(f.items.findByID64(3).asInteger(QStringLiteral("qty")), 40);
}

TEST(TreeView, ExpandToLevelAndKeepFolding)
{
    // Two roots: A holds A1, which holds A1a, and B holds B1. The last argument of addItem() is
    // the parent's id.
    GridFixture f;
    f.addItem(1, QStringLiteral("A"), 1);
    f.addItem(2, QStringLiteral("A1"), 2, 0, 1);
    f.addItem(3, QStringLiteral("A1a"), 3, 0, 2);
    f.addItem(4, QStringLiteral("B"), 4);
    f.addItem(5, QStringLiteral("B1"), 5, 0, 4);
    Grid grid(treeLayout, {f.items.createView()}, true);
    QTreeView &v = *grid.view;
    v.show();
    // Looks the index up anew on each call, because the reset further down makes earlier indexes
    // invalid.
    const auto idx = [&](quint64 id) { return grid.view->treeIndex(f.items.findByID64(id)); };
    EXPECT_TRUE(v.isExpanded(idx(1)) && v.isExpanded(idx(2)));
    // Level 1 leaves the roots open and closes what lies below them; level 0 closes the roots too.
    grid.source.expandToLevel(1);
    EXPECT_TRUE(v.isExpanded(idx(1)));
    EXPECT_FALSE(v.isExpanded(idx(2)));
    grid.source.expandToLevel(0);
    EXPECT_FALSE(v.isExpanded(idx(1)));
    // -1 opens the tree again, so that collapsing B is the one fold that differs when the reset
    // comes.
    grid.source.expandToLevel(-1);
    v.collapse(idx(4));
    f.addItem(6, QStringLiteral("C"), 6);
    QCoreApplication::processEvents();
    // Only roots are counted: A, B and the new C.
    EXPECT_EQ(grid.model.rowCount(), 3);
    EXPECT_FALSE(v.isExpanded(idx(4))); // the user's folding survives the reset
    EXPECT_TRUE(v.isExpanded(idx(1)));
    grid.view->grab().save(testsupport::artifactPath(QStringLiteral("qvtgrid-tree.png")));
}

TEST_F(ViewGrid, HintsShowInAFrameOfTheViewport)
{
    QVTTableView &v = *grid->view;
    // The header would otherwise hold the column at its minimum width, and the 8 px below would
    // not take effect.
    v.header()->setMinimumSectionSize(1);
    v.setColumnWidth(1, 8); // the name no longer fits
    const QPoint p = v.visualRect(at(0, 1)).center();
    // The event needs the same point twice, in the viewport and on the screen.
    QHelpEvent hint(QEvent::ToolTip, p, v.viewport()->mapToGlobal(p));
    QApplication::sendEvent(v.viewport(), &hint);
    ASSERT_TRUE(v.toolTipFrame());
    EXPECT_TRUE(v.toolTipFrame()->isVisible());
    EXPECT_EQ(v.toolTipFrame()->text(), QStringLiteral("板"));
    EXPECT_EQ(v.toolTipFrame()->parentWidget(), v.viewport());
}

TEST(TreeView, HeaderClicksSortWhenTheLayoutAllowsIt)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("b"), 1);
    f.addItem(2, QStringLiteral("a"), 2);
    f.addItem(3, QStringLiteral("c"), 3);
    // Both grids read one table, but each through a view of its own, so sorting one leaves the
    // other's order alone.
    Grid tree(treeLayout, {f.items.createView()}, true);
    Grid flat(itemsLayout, {f.items.createView()}, true);
    for (Grid *g : {&tree, &flat}) {
        g->view->show();
        QCoreApplication::processEvents();
        // Clicks the middle of the name column's title. The tree's layout lets this sort the rows
        // to a, b, c; the flat one keeps the order in which they were added.
        const QRect section = g->view->horizontalHeader()->SectionRect(1);
        QTest::mouseClick(g->view->header()->viewport(), Qt::LeftButton, {}, section.center());
    }
    EXPECT_EQ(tree.column(1), QStringList({"a", "b", "c"}));
    EXPECT_EQ(flat.column(1), QStringList({"b", "a", "c"}));
}

TEST(TreeView, PartsMayGoInAnyOrder)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("A"), 1);
    f.addItem(2, QStringLiteral("A1"), 2, 0, 1);
    auto source = std::make_unique<QVTGridDataSource>();
    auto model = std::make_unique<QVTGridDataSourceModel>();
    auto view = std::make_unique<QVTTableView>();
    // The model goes into the view before it has a data source.
    view->setModel(model.get());
    model->setDataSource(source.get());
    source->setGridSettingFileName(treeLayout);
    source->setViews({f.items.createView()});
    source->setActive(true);
    view->show();
    QCoreApplication::processEvents();
    // A1 lies under A, so there is one top row.
    ASSERT_EQ(model->rowCount(), 1);
    source->expandToLevel(0);
    EXPECT_FALSE(view->isExpanded(view->treeIndex(f.items.findByID64(1))));
    // Layouts replaced while shown.
    for (const QString &layout : {itemsLayout, QStringLiteral("/no/such.KQZ"), treeLayout}) {
        // The path in the middle names no layout, so the view is also painted without a usable one
        // before the tree layout returns. grab() paints at once, so each state is really drawn.
        source->setGridSettingFileName(layout);
        view->grab();
    }
    EXPECT_EQ(model->columnCount(), 3);
    // A new setting made in code takes the place of the loaded one; the data source owns it from
    // here on.
    source->setGridSetting(QVTGridSetting::createQVTGridSetting());
    view->grab();
    source->setGridSettingFileName(treeLayout);
    // The data source goes first; the model and the view stay usable.
    source.reset();
    EXPECT_EQ(model->rowCount(), 0);
    view->grab();
    // The table changes after the data source is gone; neither the model nor the view may still
    // depend on it.
    f.addItem(3, QStringLiteral("B"), 3);
    QCoreApplication::processEvents();
    view.reset();
    model.reset();
}

// Rows without children keep no room for fold buttons, so the first column's
// texts keep their whole width; a tree gets the room back.
TEST(GridFoldRoom, FlatRowsGiveTheFirstColumnItsWholeWidth)
{
    GridFixture f;
    for (int i = 1; i <= 12; ++i)
        f.addItem(quint64(i), QStringLiteral("梁%1").arg(i), i, i);
    Grid grid(treeLayout, {f.items.createView()}, true);
    grid.view->show();
    QCoreApplication::processEvents();
    QVTTableView &v = *grid.view;
    EXPECT_FALSE(v.rootIsDecorated());
    // The column shown first need not be logical column 0, so it is looked up by its visual
    // position.
    const int first = v.header()->logicalIndex(0);
    // Row 11 is the last of the twelve. QTreeView takes the indentation out of the tree column's
    // rectangle, so full width means that no room is kept.
    const QRect cell = v.visualRect(grid.model.index(11, first));
    EXPECT_EQ(cell.width(), v.columnWidth(first));

    // The first row with a parent, id 1, turns the flat list into a tree.
    f.addItem(13, QStringLiteral("梁1a"), 1, 13, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(v.rootIsDecorated());
}

// The frozen part of a tree grid folds its rows like the grid: those
// folded while it was hidden, before and after resets, once it shows.
TEST(GridFrozenPart, FoldsLikeTheGridOnceItShows)
{
    // Six roots 10 to 15, each with a child 20 to 25 and a grandchild 30 to 35.
    GridFixture f;
    for (int i = 0; i < 6; ++i) {
        f.addItem(quint64(10 + i), QStringLiteral("父%1").arg(i), i, i);
        f.addItem(quint64(20 + i), QStringLiteral("子%1").arg(i), i, i, quint64(10 + i));
        f.addItem(quint64(30 + i), QStringLiteral("孙%1").arg(i), i, i, quint64(20 + i));
    }
    QVTView items = f.items.createView();
    items.sort(QStringLiteral("order_no"));
    Grid grid(treeLayout, {items}, true);
    QVTTableView &v = *grid.view;
    // Narrow enough to scroll sideways; at scroll position 0 the frozen part stays hidden.
    v.resize(200, 400);
    v.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(v.frozenView());
    ASSERT_FALSE(v.frozenView()->isVisible());
    QTreeView &frozen = *v.frozenView();
    // Folds of every tree row, and where each shown row sits, in both parts.
    const auto folding = [&](QTreeView &t) {
        // One entry per row as id:fold:top. An open row 10 at the top reads 10:1:0; a row without
        // children has -1 as its fold. Rows under a closed parent have an empty rectangle and so
        // top 0 in both parts.
        QStringList out;
        for (QVTCustomRowNode *n : grid.source.rowNodes()) {
            const QModelIndex i = grid.model.indexOf(n);
            out << QStringLiteral("%1:%2:%3").arg(n->record().id64()).arg(n->childCount() ? t.isExpanded(i) : -1)
                       .arg(t.visualRect(i).top());
        }
        return out;
    };
    const auto showFrozen = [&](bool on) {
        v.horizontalScrollBar()->setValue(on ? v.horizontalScrollBar()->maximum() : 0);
        QCoreApplication::processEvents();
        // On failure this leaves the lambda, not the test, which goes on.
        ASSERT_EQ(frozen.isVisible(), on);
    };
    // Closing 11 hides 21 and 31 while the frozen part is not on screen to follow.
    v.collapse(grid.model.indexOf(f.items.findByID64(11)));
    showFrozen(true);
    EXPECT_EQ(folding(frozen), folding(v));
    showFrozen(false);
    // A reset while hidden, then folds the user makes.
    f.addItem(40, QStringLiteral("新"), 1, 9);
    QCoreApplication::processEvents();
    // One fold on the second level and one on a root, both made after the reset.
    v.collapse(grid.model.indexOf(f.items.findByID64(24)));
    v.collapse(grid.model.indexOf(f.items.findByID64(13)));
    showFrozen(true);
    EXPECT_EQ(folding(frozen), folding(v));
    // Shown, it follows every fold at once.
    v.expand(grid.model.indexOf(f.items.findByID64(13)));
    v.collapse(grid.model.indexOf(f.items.findByID64(15)));
    QCoreApplication::processEvents();
    EXPECT_EQ(folding(frozen), folding(v));
    // And resets while shown.
    f.addItem(41, QStringLiteral("新子"), 1, 1, 40);
    // 41 is the first child of 40, so 40 changes from a plain row into one that can fold.
    QCoreApplication::processEvents();
    EXPECT_EQ(folding(frozen), folding(v));
    // This folds many rows in one call, through the data source and not through the view; both
    // parts have to follow.
    grid.source.expandToLevel(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(folding(frozen), folding(v));
}
