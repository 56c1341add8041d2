/*
 * Drives the table widgets, their headers and menus, a label and a toolbar with real Qt events,
 * then checks signals and visible state. The fixture fills a small item tree for each test, and
 * show() applies the layout, sets the views and puts the grid on screen, in that order. Menus and
 * message boxes block in their own event loop, so a test queues a zero timer beforehand to inspect
 * and close them. Tests that read row nodes or sorted rows directly call ensureFresh() first.
 * Several tests also save a picture of the control.
 */
#include "ContextMenuHeaderView.h"
#include "ContextMenuTableView.h"
#include "ControlShot.h"
#include "CustomLabel.h"
#include "CustomMenu.h"
#include "GridDataBaseUi.h"
#include "HeaderSector.h"
#include "QVTCustomRowNode.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"
#include "TableFixture.h"
#include "ToolBar.h"
#include "TransBackgroundTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Shared by the grid tests, which count on its four columns, the second titled "名称", and on its
// row heights.
const QString kLayout = QStringLiteral(":/gridcontrols/Elements.KQZ");

// item tree: 1 "floor" > {2 "wall", 3 "slab"}, 4 "roof" (flat), 5 "beam"
struct GridControls : ::testing::Test
{
    // Members are destroyed in reverse order, so the records and the table go before the model
    // they came from.
    tabletest::Model m;
    QVTTable items;
    QMap<quint64, QVTRecord> records;

    void SetUp() override
    {
        // Repeated for each test because the maker of header widgets is static and one test below
        // clears it.
        HeaderSector::registerWithGrids();
        // parent_id points back into the same table, and that makes the rows a tree. Rows added
        // without it are top level.
        items = m.addTable("item", {{"parent_id", qdtUInt64, qfkForeignKey, "item"},
                                    {"name", qdtString},
                                    {"qty", qdtInteger},
                                    {"note", qdtString}});
        m.ready();
        // The records are kept by id so that tests can find a row's index in a grid, whatever its
        // position.
        records[1] = m.add(items, 1, {{"name", "floor"}, {"qty", 3}, {"note", "n1"}});
        records[2] = m.add(items, 2, {{"parent_id", 1ULL}, {"name", "wall"}, {"qty", 1}});
        records[3] = m.add(items, 3, {{"parent_id", 1ULL}, {"name", "slab"}, {"qty", 2}});
        records[4] = m.add(items, 4, {{"name", "roof"}, {"qty", 5}});
        records[5] = m.add(items, 5, {{"name", "beam"}, {"qty", 4}});
    }

    // Makes a new view on each call, so setting views again hands the grid a different view of the
    // same rows.
    QVTView view() const { return items.createView(); }

    // Loads the layout, shows the rows and the grid on screen.
    template <typename Grid> void show(Grid &grid, bool onScreen = true)
    {
        // The grids name their setup method differently. With if constexpr the branch not taken is
        // not instantiated, so it need not compile for the other type.
        if constexpr (std::is_same_v<Grid, TransBackgroundTableView>)
            grid.initGrid(kLayout);
        else
            grid.initGridStyle(kLayout);
        grid.setViews({view()});
        grid.resize(500, 250);
        if (onScreen) {
            grid.show();
            // A failed ASSERT leaves show() only; the calling test goes on and fails in its own
            // checks.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        }
    }
};

// Closes the next modal box and counts it.
struct ModalCounter
{
    // Handles one box for each arm(). The queued timer holds a pointer to this object, so the
    // counter must live until the box has been seen.
    int seen = 0;
    QString text;
    void arm()
    {
        // Arm before the action that opens the box: that call blocks, and the timer fires inside
        // the box's own event loop. If no box is active yet, the timer is queued again; accept()
        // then lets the blocked call return.
        QTimer::singleShot(0, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                ++seen;
                text = box->text();
                box->accept();
            } else {
                arm();
            }
        });
    }
};

TEST_F(GridControls, MenuActionsFiledByText)
{
    ContextMenuTableView grid;
    // The menu is created by the first action added, not with the grid.
    EXPECT_EQ(grid.contextMenu(), nullptr);
    QAction a("A"), b("B"), c("C");
    grid.addMenuAction(&a);
    ASSERT_NE(grid.contextMenu(), nullptr);
    // The first argument is the action to insert before. With null the action goes to the end,
    // which gives the order b, a, c. Only a and c can then be found by text; b, inserted before
    // another action, cannot.
    grid.insertMenuAction(&a, &b);
    grid.insertMenuAction(nullptr, &c);
    EXPECT_EQ(grid.menuAction("A"), &a);
    EXPECT_EQ(grid.menuAction("B"), nullptr);
    EXPECT_EQ(grid.menuAction("C"), &c);
    EXPECT_EQ(grid.contextMenu()->actions(), (QList<QAction *>{&b, &a, &c}));

    QMenu sub("sub");
    // Unlike actions, a submenu or separator without a position is ignored: the count stays at 3
    // and rises to 4 only once a is named.
    grid.insertMenu(nullptr, &sub);
    grid.insertMenuSeparator(nullptr);
    EXPECT_EQ(grid.contextMenu()->actions().size(), 3);
    grid.insertMenuSeparator(&a);
    EXPECT_EQ(grid.contextMenu()->actions().size(), 4);

    // Removal also takes away the entry by text, not just the menu item.
    grid.removeMenuAction(&a);
    EXPECT_EQ(grid.menuAction("A"), nullptr);
    grid.addMenuAction(nullptr);
    grid.setMenuEnabled(false);
    EXPECT_FALSE(grid.contextMenu()->isEnabled());
}

TEST_F(GridControls, RightClickOpensMenuOnlyWhenFilled)
{
    ContextMenuTableView grid;
    show(grid);
    // Carries the point in viewport coordinates and on screen; the event goes to the viewport,
    // where item views receive their mouse events.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), grid.mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(grid.viewport(), &event); // no menu: nothing happens

    QAction action("Open");
    grid.addMenuAction(&action);
    bool shown = false;
    // Must be queued before the event is sent, because the open menu blocks sendEvent() until it
    // is closed here. If no menu opens in that call, the lambda has not run by the check and shown
    // stays false.
    QTimer::singleShot(0, [&] {
        shown = grid.contextMenu()->isVisible();
        saveControlShot(grid.contextMenu(), "ContextMenuTableViewMenu.png");
        grid.contextMenu()->close();
    });
    QApplication::sendEvent(grid.viewport(), &event);
    EXPECT_TRUE(shown);
    saveControlShot(&grid, "ContextMenuTableView.png");
}

TEST_F(GridControls, LayoutLookAndViews)
{
    ContextMenuTableView grid;
    grid.initGridStyle(kLayout);
    EXPECT_EQ(grid.gridSource()->gridSetting()->titleRows(0)->rowHeight(), 20);
    EXPECT_EQ(grid.gridSource()->gridSetting()->tableSettings(0)->defRowHeight(), 20);
    EXPECT_EQ(grid.selectedBoundLineColor(), QColor(57, 169, 211));
    EXPECT_EQ(grid.selectedCellBackgroundColor(), QColor(205, 231, 177));
    EXPECT_FALSE(grid.allowSelectCol());
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_NE(qobject_cast<ContextMenuHeaderView *>(grid.horizontalHeader()), nullptr);

    // A missing view comes back as a null view: before any are set, for a negative index and past
    // the end.
    EXPECT_TRUE(grid.viewAt(0).isNull());
    grid.setViews({view()});
    EXPECT_FALSE(grid.viewAt(0).isNull());
    EXPECT_TRUE(grid.viewAt(-1).isNull());
    EXPECT_TRUE(grid.viewAt(1).isNull());
    // Replaces the height of 20 that the layout gave the rows.
    grid.setDefaultRowHeight(33);
    EXPECT_EQ(grid.gridSource()->gridSetting()->tableSettings(0)->defRowHeight(), 33);

    std::vector<QVTCustomRowNode *> nodes;
    // A null root adds nothing, so callers need not test for it.
    ContextMenuTableView::collectRowNodes(nullptr, nodes);
    EXPECT_TRUE(nodes.empty());
    // Brings the row nodes up to date with the views just set before the tree is read.
    grid.gridSource()->ensureFresh();
    ContextMenuTableView::collectRowNodes(grid.gridSource()->roots(0), nodes);
    ASSERT_FALSE(nodes.empty());
    // The starting node is itself collected, ahead of its descendants.
    EXPECT_EQ(nodes.front(), grid.gridSource()->roots(0));
}

TEST_F(GridControls, PlainGridWidgetViews)
{
    GridDataBaseUi plain;
    // Qualified because the item model's parent(index) hides QObject::parent().
    EXPECT_EQ(plain.sourceModel()->QObject::parent(), &plain);
    EXPECT_TRUE(plain.viewAt(0).isNull());
    // Returns how many views were sorted: 0 while there are none, 2 after two are set.
    EXPECT_EQ(plain.sortViews("name"), 0);
    plain.setViews({view(), view()});
    EXPECT_FALSE(plain.viewAt(1).isNull());
    EXPECT_TRUE(plain.viewAt(2).isNull());
    EXPECT_TRUE(plain.viewAt(-1).isNull());
    EXPECT_EQ(plain.sortViews("name"), 2);
    const QVTView sorted = plain.viewAt(1);
    QStringList names;
    for (int i = 0; i < sorted.recordCount(); ++i)
        names << sorted.records(i).asString("name");
    // All five rows appear in one alphabetical list: a view is flat, and children are not kept
    // under their parents.
    EXPECT_EQ(names, (QStringList{"beam", "floor", "roof", "slab", "wall"}));
}

TEST_F(GridControls, ZebraRowsAndValueToolTips)
{
    ContextMenuTableView grid;
    grid.initGridStyle(kLayout);
    grid.setViews({view()});
    grid.gridSource()->ensureFresh();
    const auto &rows = grid.gridSource()->rowNodes();
    ASSERT_GE(rows.size(), 4u);
    for (QVTCustomRowNode *row : rows) {
        QVariant value;
        // Calls the handler directly with an empty field and record, as the stripes depend on the
        // row number alone. Even rows get the grey; odd rows must leave the value unset so that
        // the normal background shows.
        grid.onQueryCellAttribute(row, 1, QVTField(), QVTRecord(), Qt::BackgroundRole, value);
        EXPECT_EQ(value.isValid(), row->rowNo() % 2 == 0) << row->rowNo();
        if (value.isValid()) {
            EXPECT_EQ(value.value<QColor>(), QColor(244, 244, 244, 255));
        }
    }
    QVTRecord floor = records.value(1);
    QVariant tip;
    // The tool tip is the cell's own value, here the note of the floor record.
    grid.onQueryCellAttribute(rows[0], 3, floor.fieldByName("note"), floor, Qt::ToolTipRole, tip);
    EXPECT_EQ(tip.toString(), "n1");

    // Switches off stripes and tool tips together. One variant is passed to both queries, so it
    // stays invalid only if neither writes to it.
    grid.setCellAttributesEnabled(false);
    QVariant off;
    grid.onQueryCellAttribute(rows[0], 1, floor.fieldByName("note"), floor, Qt::BackgroundRole, off);
    grid.onQueryCellAttribute(rows[0], 1, floor.fieldByName("note"), floor, Qt::ToolTipRole, off);
    EXPECT_FALSE(off.isValid());
}

TEST_F(GridControls, CopyRefusedAcrossTreeLevels)
{
    ContextMenuTableView grid;
    show(grid);
    // Opens the tree so that wall, a child of floor, can be selected as a row.
    grid.expandAll();
    QSignalSpy copied(&grid, &KRVTableView::copied);
    ModalCounter modal;

    // floor (level 0) and wall (level 1)
    grid.selectionModel()->clearSelection();
    // Select without Clear adds to the selection, so the loop ends with both rows selected.
    for (quint64 id : {1ULL, 2ULL})
        grid.selectionModel()->select(grid.treeIndex(records.value(id)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid.selectedRecords().size(), 2);
    // Needed before the key press, which does not return while the message box is open.
    modal.arm();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(modal.seen, 1);
    EXPECT_EQ(modal.text, "暂不支持带层级的复制!");
    EXPECT_EQ(copied.count(), 0);
    EXPECT_TRUE(grid.allowCopy()); // judged afresh next time

    // roof and beam, both top level
    grid.selectionModel()->clearSelection();
    for (quint64 id : {4ULL, 5ULL})
        grid.selectionModel()->select(grid.treeIndex(records.value(id)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Both rows are on the same level, so the copy goes through: the signal comes once and no
    // second box is counted.
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(modal.seen, 1);
    EXPECT_EQ(copied.count(), 1);

    // copying switched off by the owner: no check, stays off
    grid.setAllowCopy(false);
    // Rows of both levels are selected again, which would bring up the message if copying were
    // still allowed.
    for (quint64 id : {1ULL, 2ULL})
        grid.selectionModel()->select(grid.treeIndex(records.value(id)),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(modal.seen, 1);
    EXPECT_FALSE(grid.allowCopy());
}

TEST_F(GridControls, ArrowKeysAndReleaseReportDragSelect)
{
    ContextMenuTableView grid;
    show(grid);
    QSignalSpy drag(&grid, &ContextMenuTableView::sigDragSelect);
    // Starts in the top row so that Down and then Up both have a row to move to.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QTest::keyClick(&grid, Qt::Key_Down);
    // keyClick() sends a press and a release, yet the signal comes once for the pair.
    EXPECT_EQ(drag.count(), 1);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(drag.count(), 2);
    QTest::keyClick(&grid, Qt::Key_Left);
    // Moving sideways does not change the row and is not reported.
    EXPECT_EQ(drag.count(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(drag.count(), 3);
}

TEST_F(GridControls, HeaderMenuTogglesColumnsAndStaysOpen)
{
    ContextMenuTableView grid;
    show(grid);
    auto *header = static_cast<ContextMenuHeaderView *>(grid.horizontalHeader());
    // Each flag starts at the opposite of what is expected, so the test fails if the lambda never
    // runs.
    bool checkedAfterFirst = true, openAfterFirst = false, hiddenAfterFirst = false;
    bool checkedAfterSecond = false, hiddenAfterSecond = true;
    // Runs while the header's menu is open and blocking, and must close it at the end so that the
    // sendEvent() below returns.
    QTimer::singleShot(0, [&] {
        CustomMenu *menu = header->columnMenu();
        ASSERT_EQ(header->columnActions().size(), 4);
        QAction *second = header->columnActions().at(1);
        EXPECT_EQ(second->text(), "名称");
        const QPoint at = menu->actionGeometry(second).center();
        // A plain QMenu closes when an action is clicked. This one has to stay open with the
        // action unchecked and its column hidden, so several columns can be switched in one go.
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        checkedAfterFirst = second->isChecked();
        hiddenAfterFirst = header->isSectionHidden(1);
        openAfterFirst = menu->isVisible();
        saveControlShot(menu, "ContextMenuHeaderViewMenu.png");
        // The right button toggles as well, so a second click at the same point brings the column
        // back.
        QTest::mouseClick(menu, Qt::RightButton, {}, at);
        checkedAfterSecond = second->isChecked();
        hiddenAfterSecond = header->isSectionHidden(1);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), header->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(header->viewport(), &event);
    EXPECT_FALSE(checkedAfterFirst);
    EXPECT_TRUE(hiddenAfterFirst);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_TRUE(checkedAfterSecond);
    EXPECT_FALSE(hiddenAfterSecond);
}

TEST(GridHeader, WidgetRectAdjustments)
{
    // The rectangle moves 10 to the right and loses 5 in width: 100 becomes 95. A height of 0 is
    // replaced by 32.
    EXPECT_EQ(headerWidgetRectFrom(QRect(0, 0, 100, 0)), QRect(10, 0, 95, 32));
    // A width of 4 is kept, as taking off 5 would make it negative; a width of 6 shrinks to 1.
    EXPECT_EQ(headerWidgetRectFrom(QRect(20, 0, 4, 24)), QRect(30, 0, 4, 24));
    EXPECT_EQ(headerWidgetRectFrom(QRect(20, 0, 6, 24)), QRect(30, 0, 1, 24));
}

TEST(CustomLabel, LeftReleaseOnly)
{
    CustomLabel label;
    QSignalSpy clicked(&label, &CustomLabel::clicked);
    QTest::mouseClick(&label, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&label, Qt::LeftButton);
    // One click is a press and a release but must be reported once.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GridControls, TransparentGridHeaderSectors)
{
    TransBackgroundTableView grid;
    show(grid);
    ASSERT_EQ(grid.headerWidgets().size(), 4);
    // The first column is the one that cannot be sorted. Each sector knows its column through a
    // property and lives inside the header.
    for (int c = 0; c < 4; ++c) {
        auto *sector = static_cast<HeaderSector *>(grid.headerWidgets().value(c));
        EXPECT_EQ(sector->isSortable(), c != 0) << c;
        EXPECT_EQ(sector->property("columnIndex").toInt(), c);
        EXPECT_EQ(sector->parentWidget(), grid.horizontalHeader());
    }
    KRVTitleRow *title = grid.gridSource()->gridSetting()->titleRows(0);
    EXPECT_EQ(title->rowHeight(), 32);
    // The layout's captions are replaced by blanks, two spaces in column 1 and one in column 2,
    // while the text moves to the sector's label. Otherwise the title would be drawn twice.
    EXPECT_EQ(title->cells(1)->caption(), "  ");
    EXPECT_EQ(title->cells(2)->caption(), " ");
    EXPECT_EQ(static_cast<HeaderSector *>(grid.headerWidgets().value(1))->captionLabel()->text(), "名称");
    EXPECT_EQ(grid.gridSource()->gridSetting()->tableSettings(0)->defRowHeight(), 28);
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(grid.headerWidgets().value(1)->geometry(),
              headerWidgetRectFrom(grid.horizontalHeader()->SectionRect(1)));
    saveControlShot(&grid, "TransBackgroundTableView.png");

    QVariant back;
    // A null row is accepted here: the background is the same for every row, with alpha 0 so that
    // what lies behind shows through.
    grid.onQueryCellAttribute(nullptr, 0, QVTField(), QVTRecord(), Qt::BackgroundRole, back);
    EXPECT_EQ(back.value<QColor>(), QColor(244, 244, 244, 0));
}

TEST_F(GridControls, TransparentGridWithoutSectorMakerKeepsCaptions)
{
    // Undoes the registration made in SetUp() and must come before the grid is set up. Without a
    // maker there are no sectors, so the captions have to stay in the title row.
    SortableHeaderWidget::setMaker(nullptr);
    TransBackgroundTableView grid;
    show(grid);
    EXPECT_TRUE(grid.headerWidgets().isEmpty());
    EXPECT_EQ(grid.gridSource()->gridSetting()->titleRows(0)->cells(1)->caption(), "名称");
}

// Reads the name column of the rows under the invisible root, so the children wall and slab do not
// appear.
QStringList topNames(TransBackgroundTableView &grid)
{
    QStringList names;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        names << grid.model()->index(r, 1).data().toString();
    return names;
}

TEST_F(GridControls, TransparentGridSortingFollowsSectors)
{
    TransBackgroundTableView grid;
    grid.initGrid(kLayout);
    grid.setViews({view()});
    auto *name = static_cast<HeaderSector *>(grid.headerWidgets().value(1));
    auto *qty = static_cast<HeaderSector *>(grid.headerWidgets().value(2));

    // Calls the sector's slot directly, as a click on it would need the grid on screen. The rows
    // must be refreshed before they are read.
    name->slotSort(); // ascending by name
    grid.gridSource()->ensureFresh();
    EXPECT_EQ(topNames(grid), (QStringList{"beam", "floor", "roof"}));
    // Quantities 5, 4 and 3 give roof, beam, floor. Sorting by a second column also clears the
    // first sector's state, seen as order -1.
    qty->slotDownSort(); // descending by quantity
    grid.gridSource()->ensureFresh();
    EXPECT_EQ(name->sortOrder(), -1);
    EXPECT_EQ(topNames(grid), (QStringList{"roof", "beam", "floor"}));

    grid.setViews({view()}); // a chosen sort survives new views
    grid.gridSource()->ensureFresh();
    EXPECT_EQ(topNames(grid), (QStringList{"roof", "beam", "floor"}));

    // Without a list the call reaches the sectors of all columns; with {2} it changes that column
    // and leaves the name sector off.
    grid.setHeaderWidgetsClickable(false);
    EXPECT_FALSE(qty->isSortable());
    grid.setHeaderWidgetsClickable({2}, true);
    EXPECT_TRUE(qty->isSortable());
    EXPECT_FALSE(name->isSortable());
}

TEST_F(GridControls, ColumnOffsetShiftsSectors)
{
    TransBackgroundTableView grid;
    // Set before the layout is loaded and the sectors are placed. With an offset of 1 the sector
    // of column 3 sits over header section 2.
    grid.setColumnOffset(1);
    grid.initGrid(kLayout);
    grid.setViews({view()});
    grid.resize(500, 250);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.headerWidgets().value(3)->geometry(),
              headerWidgetRectFrom(grid.horizontalHeader()->SectionRect(2)));
}

TEST_F(GridControls, ButtonCellToolTips)
{
    TransBackgroundTableView grid;
    show(grid);
    const QModelIndex one = grid.model()->index(1, 1);
    const QModelIndex two = grid.model()->index(2, 1);
    // No explicit delete is needed: the button belongs to this widget, and setIndexWidget() passes
    // the widget to the grid.
    auto *single = new QWidget;
    new QPushButton("open", single);
    grid.setIndexWidget(one, single);
    auto *pair = new QWidget;
    new QPushButton("a", pair);
    new QPushButton("b", pair);
    grid.setIndexWidget(two, pair);
    // A cell widget with a single button shows that button's text as the tool tip. With two
    // buttons there is no single text to take, so the cell's display text is used.
    EXPECT_EQ(one.data(Qt::ToolTipRole).toString(), "open");
    EXPECT_EQ(two.data(Qt::ToolTipRole).toString(), two.data(Qt::DisplayRole).toString());
}

TEST(ToolBar, LookAndButton)
{
    ToolBar bar;
    EXPECT_EQ(bar.iconSize(), QSize(32, 32));
    EXPECT_FALSE(bar.isMovable());
    EXPECT_EQ(bar.contextMenuPolicy(), Qt::NoContextMenu);
    ToolBar titled("tools");
    EXPECT_EQ(titled.windowTitle(), "tools");

    auto *button = new ToolButton(&bar);
    button->setText("Run");
    bar.addWidget(button);
    EXPECT_TRUE(button->font().bold());
    QSignalSpy clicked(button, &QToolButton::clicked);
    // Only presses are sent, never a release: the button reports a click as soon as the left
    // button goes down, where a plain QToolButton waits for the release.
    QTest::mousePress(button, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    button->setHighlighted(true);
    bar.show();
    saveControlShot(&bar, "ToolBar.png");

    QToolButton plain;
    setToolButtonPixmap(&plain, ":/ZyvViewer/Res/Pic/QueryInEdit.png");
    // The button takes the picture's size plus 25 in both directions, 89 by 41 here.
    EXPECT_EQ(plain.size(), QSize(64 + 25, 16 + 25));
    EXPECT_TRUE(plain.autoRaise());
}

} // namespace
