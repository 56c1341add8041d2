/*
 * Fills dock areas with label docks under short key names, arranges them through layout trees or
 * insert operations, and checks the resulting geometry, visibility, signals, focus and painting.
 * The usual path is that a fixture adds the docks, a layout naming the same keys places them, the
 * area is shown, and content rectangles in area coordinates are compared. Measuring has to follow
 * showing, because an invisible widget yields an empty rectangle. Changes made after the first
 * show are followed by an event loop pass before geometry is read again.
 */
#include "KRVDockArea.h"
#include "KRVDockItem.h"
#include "XDockArea.h"
#include "XDockItem.h"
#include "PictureMatch.h"

#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>
#include "XDockTitleBar.h"
#include "XHSplitLayout.h"
#include "XInsertBorderItem.h"
#include "XInsertItem.h"
#include "XTabLayout.h"
#include "XVSplitLayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An area of named docks, each holding a plain widget of the same name.
struct Fixture
{
    std::unique_ptr<KRVDockArea> area = std::make_unique<KRVDockArea>();
    // Plain pointers that own nothing: a test that deletes a dock must also take it out of this
    // map.
    QMap<QString, KRVDockItem *> items;

    explicit Fixture(const QStringList &keys)
    {
        for (const QString &key : keys)
            add(key);
        // With 1000 pixels each way, layout weights that add up to 1000 read roughly as pixels.
        area->resize(1000, 1000);
    }
    // The key serves three times: as the content's object name, as the id by which layouts find
    // the dock, and as the index into the map. Adding a dock only registers it; a layout or an
    // insert operation places it.
    KRVDockItem *add(const QString &key)
    {
        auto *content = new QLabel(key);
        content->setObjectName(key);
        auto *item = new KRVDockItem(content, area.get());
        item->setTitle("title " + key);
        item->setKeyId(key);
        area->addDockItem(item);
        area->refreshStyleSheet();
        items[key] = item;
        return item;
    }
    void show()
    {
        area->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        // Runs what the show left queued, so that rectangles are read after pending layout work.
        QCoreApplication::processEvents();
    }
    // Measures the content widget without its title bar, mapped to the area so that docks in
    // different containers can be compared. A hidden dock or a tab behind another gives an empty
    // rectangle. The key must have been added: on a const map an unknown one yields a null
    // pointer, which is dereferenced here.
    QRect rect(const QString &key) const
    {
        QWidget *w = items[key]->widget();
        if (!w->isVisible())
            return {};
        return QRect(w->mapTo(area.get(), QPoint(0, 0)), w->size());
    }
};

// The workspace arrangement: a row of three docks over a row of one.
std::unique_ptr<XVSplitLayout> workspaceLayout()
{
    // Weights count only among siblings: 220, 600 and 180 share the width of the top row, 695 and
    // 305 share the height. The 100 of the lone bottom dock has nothing to be weighed against.
    auto root = std::make_unique<XVSplitLayout>();
    auto *top = new XHSplitLayout;
    top->addLayout("list", 220);
    top->addLayout("view", 600);
    top->addLayout("props", 180);
    auto *bottom = new XHSplitLayout;
    bottom->addLayout("time", 100);
    root->addLayout(top, 695);
    root->addLayout(bottom, 305);
    return root;
}

TEST(DockArea, SplitLayoutPlacesDocksInRowsWithTheirSizes)
{
    Fixture f({"list", "view", "props", "time"});
    // The layout tree is a temporary that dies at the end of this statement, so the placed docks
    // cannot depend on it afterwards.
    f.area->applyLayout(workspaceLayout().get());
    f.show();

    const QRect list = f.rect("list"), view = f.rect("view"), props = f.rect("props"), time = f.rect("time");
    for (const QRect &r : {list, view, props, time})
        ASSERT_FALSE(r.isEmpty());
    EXPECT_LT(list.right(), view.left());
    EXPECT_LT(view.right(), props.left());
    EXPECT_LT(std::max({list.bottom(), view.bottom(), props.bottom()}), time.top());
    // The bottom dock spans the whole width under the row.
    EXPECT_LE(time.left(), list.left() + 2);
    // Both edges get two pixels of slack, so frame and handle widths do not decide the result.
    EXPECT_GE(time.right(), props.right() - 2);
    // Sizes are weights of the room there is (title bars and handles aside).
    EXPECT_NEAR(double(view.width()) / list.width(), 600.0 / 220, 0.25);
    // 180/220 is about 0.82, so a ratio from 0.67 to 0.97 passes.
    EXPECT_NEAR(double(props.width()) / list.width(), 180.0 / 220, 0.15);
    // The rectangles leave out the title bars while the row weights include them, hence the 20
    // pixels added to each height. 695/305 is about 2.28, so roughly 1.98 to 2.58 passes.
    EXPECT_NEAR(double(view.height() + 20) / (time.height() + 20), 695.0 / 305, 0.3);
    for (KRVDockItem *item : f.items)
        EXPECT_FALSE(item->isHidden()) << item->keyId().toStdString();
}

// Placed without the docking library's style sheet and styled once, the
// docks stand where they stand when placed under the sheet, and look alike.
TEST(DockArea, ALayoutStyledOncePlacedEndsAsOnePlacedUnderTheSheet)
{
    QMap<QString, QRect> rects[2];
    QList<QList<int>> placedSizes[2];
    QImage pictures[2];
    // Pass 0 places the docks under the sheet, pass 1 with styling put off until they are placed.
    // Each pass files its results under its own index, and they are compared after the loop.
    for (int once = 0; once < 2; ++once) {
        SCOPED_TRACE(once);
        Fixture f({"list", "view", "props", "time"});
        auto *manager = f.area->findChild<ads::CDockManager *>();
        ASSERT_NE(manager, nullptr);
        const QString sheet = manager->styleSheet();
        // With an empty sheet both passes would be the same and the comparison would prove
        // nothing.
        ASSERT_FALSE(sheet.isEmpty());
        f.area->setStyledOncePlaced(once == 1);
        f.area->applyLayout(workspaceLayout().get());
        // Whichever way the docks were placed, the manager must hold the full sheet again once the
        // call returns.
        EXPECT_EQ(manager->styleSheet(), sheet);
        // What the contents see before the first show.
        for (QSplitter *splitter : f.area->findChildren<QSplitter *>())
            placedSizes[once].append(splitter->sizes());
        f.show();
        for (const QString &key : f.items.keys()) {
            rects[once][key] = f.rect(key);
            EXPECT_FALSE(rects[once][key].isEmpty()) << qPrintable(key);
        }
        // Qt gives widgets under a style sheet this private style class, which can only be checked
        // by name. Finding it on the content's parent shows that the sheet reached the dock, also
        // in pass 1.
        EXPECT_STREQ(f.items["list"]->widget()->parentWidget()->style()->metaObject()->className(), "QStyleSheetStyle");
        pictures[once] = f.area->grab().toImage();
    }
    EXPECT_EQ(placedSizes[0], placedSizes[1]);
    EXPECT_EQ(rects[0], rects[1]);
    // The same picture: smoothed edges may round a channel 2 units apart, no pixel further.
    EXPECT_TRUE(testsupport::picturesMatch(pictures[1], pictures[0], 2, 0));
}

TEST(DockArea, TabLayoutStacksDocksWithTheChosenOneCurrent)
{
    Fixture f({"a", "b", "c"});
    XHSplitLayout root;
    root.addLayout("a", 50);
    auto *tabs = new XTabLayout;
    tabs->addLayout("b");
    tabs->addLayout("c");
    // The index counts from zero in the order of adding, so 1 picks "c".
    tabs->current = 1;
    root.addLayout(tabs, 50);
    f.area->applyLayout(&root);
    f.show();

    EXPECT_TRUE(f.items["c"]->widget()->isVisible());
    EXPECT_FALSE(f.items["b"]->widget()->isVisible());
    // "b" is invisible but still placed: it shares one dock area widget with "c", while "a" has
    // another.
    EXPECT_EQ(f.items["b"]->dockItem()->dockAreaWidget(), f.items["c"]->dockItem()->dockAreaWidget());
    EXPECT_NE(f.items["a"]->dockItem()->dockAreaWidget(), f.items["c"]->dockItem()->dockAreaWidget());
}

TEST(DockArea, UnnamedDocksStayUnplacedAndUnknownKeysArePassedOver)
{
    Fixture f({"a", "b", "spare"});
    XHSplitLayout root;
    root.addLayout("a");
    // No dock has this key. The entry must be skipped without losing "b", which comes after it.
    root.addLayout("nobody");
    root.addLayout("b");
    f.area->applyLayout(&root);
    f.show();
    EXPECT_FALSE(f.items["a"]->isHidden());
    EXPECT_FALSE(f.items["b"]->isHidden());
    EXPECT_TRUE(f.items["spare"]->isHidden());
    EXPECT_LT(f.rect("a").right(), f.rect("b").left());

    // A second layout replaces the first.
    XVSplitLayout again;
    again.addLayout("b");
    again.addLayout("spare");
    f.area->applyLayout(&again);
    // The area is already on screen, so the new geometry needs an event pass before it is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.items["a"]->isHidden());
    EXPECT_LT(f.rect("b").bottom(), f.rect("spare").top());
}

// Each operation builds on the one before: "two" refers to "one" and "three" to "two", so the
// reference is already placed when it is needed.
TEST(DockArea, InsertOperationsPlaceBesideAReferenceOrAtTheBorder)
{
    Fixture f({"one", "two", "three"});
    XInsertBorderItem first("one");
    f.area->updateLayout({&first});
    XInsertItem second("two", "one", 2);
    f.area->updateLayout({&second});
    XInsertItem below("three", "two", XInsertItem::Bottom);
    f.area->updateLayout({&below});
    f.show();
    EXPECT_LT(f.rect("one").right(), f.rect("two").left());
    EXPECT_LT(f.rect("two").bottom(), f.rect("three").top());
    // "three" goes under "two" alone. Had it been put under the whole row, its left edge would
    // line up with that of "one".
    EXPECT_GT(f.rect("three").left(), f.rect("one").right());

    // A reference that is not placed falls back to the border.
    Fixture g({"x", "y"});
    XInsertItem orphan("x", "missing", 2);
    g.area->updateLayout({&orphan});
    g.show();
    EXPECT_FALSE(g.items["x"]->isHidden());
    EXPECT_TRUE(g.items["y"]->isHidden());
}

TEST(DockArea, StateRestoresTheSameArrangementOnlyForTheSameDocks)
{
    Fixture f({"list", "view", "props", "time"});
    f.area->applyLayout(workspaceLayout().get());
    f.show();
    // Hiding one dock before saving makes the state carry visibility as well as geometry.
    f.items["props"]->setVisible(false);
    QCoreApplication::processEvents();
    const QRect list = f.rect("list"), view = f.rect("view"), time = f.rect("time");
    const QByteArray state = f.area->saveState();

    // Rearrange and show everything, then restore.
    XHSplitLayout other;
    for (const char *key : {"time", "props", "view", "list"})
        other.addLayout(key);
    f.area->applyLayout(&other);
    QCoreApplication::processEvents();
    ASSERT_FALSE(f.items["props"]->isHidden());
    // Makes sure the arrangement really changed; otherwise a restore that did nothing would pass
    // the checks below.
    ASSERT_NE(f.rect("time"), time);

    EXPECT_TRUE(f.area->restoreState(state));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.items["props"]->isHidden());
    EXPECT_EQ(f.rect("list"), list);
    EXPECT_EQ(f.rect("view"), view);
    EXPECT_EQ(f.rect("time"), time);

    // Another set of key ids, or bytes that are no state, change nothing.
    const QByteArray before = f.area->saveState();
    // Also four docks, but with "extra" in place of "props", so a matching count is not enough for
    // the state to be accepted.
    Fixture g({"list", "view", "time", "extra"});
    g.area->applyLayout(workspaceLayout().get());
    EXPECT_FALSE(g.area->restoreState(state));
    // Tries empty bytes, plain text and a real state cut in half.
    for (const QByteArray &junk : {QByteArray(), QByteArray("not a state"), state.left(state.size() / 2)})
        EXPECT_FALSE(f.area->restoreState(junk));
    // Equal bytes show that the refused restores left nothing half applied.
    EXPECT_EQ(f.area->saveState(), before);
}

TEST(DockArea, VisibilityIsReportedOncePerChangeAndTheCloseButtonSaysSo)
{
    Fixture f({"a", "b"});
    XHSplitLayout root;
    root.addLayout("a");
    root.addLayout("b");
    f.area->applyLayout(&root);
    f.show();
    KRVDockItem *a = f.items["a"];
    QSignalSpy visible(a, &KRVDockItem::visibleStateChanged);
    QSignalSpy closed(a, &KRVDockItem::closeButtonClicked);

    a->setVisible(false);
    // Repeating the current value must stay silent: three calls in all, but only two signals.
    a->setVisible(false);
    EXPECT_TRUE(a->isHidden());
    a->setVisible(true);
    EXPECT_FALSE(a->isHidden());
    // Stops the test here if signals are missing, since the lines below index into the recorded
    // ones.
    ASSERT_EQ(visible.count(), 2);
    EXPECT_FALSE(visible.at(0).at(0).toBool());
    EXPECT_TRUE(visible.at(1).at(0).toBool());
    EXPECT_EQ(closed.count(), 0);

    // The button hides the dock and raises both signals, whereas the setVisible calls above left
    // the close signal at zero.
    a->titleBarWidget()->closeButton()->click();
    EXPECT_TRUE(a->isHidden());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_FALSE(closed.at(0).at(0).toBool());
    EXPECT_EQ(visible.count(), 3);
}

// A title bar with a ratio box right of its title and no buttons, whose
// mouse handlers do nothing.
class RatioTitleBar : public XDockTitleBar
{
public:
    RatioTitleBar()
    {
        setTitle("ratio");
        combo = new QComboBox(this);
        combo->addItems({"16:9", "4:3"});
        // Position 3 has to land right of the title label; the test checks this by comparing x
        // coordinates.
        horizontalLayout()->insertWidget(3, combo);
        setButtonsVisible(false);
    }
    QComboBox *combo;

protected:
    // The empty overrides keep presses from the base class, so this bar does not emit clicked.
    void mousePressEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
};

TEST(DockArea, ReplacedTitleBarKeepsItsOwnTitleAndExtraWidget)
{
    Fixture f({"view"});
    KRVDockItem *view = f.items["view"];
    auto *bar = new RatioTitleBar;
    view->setTitleBarWidget(bar);
    XHSplitLayout root;
    root.addLayout("view");
    f.area->applyLayout(&root);
    f.show();

    EXPECT_EQ(view->titleBarWidget(), bar);
    EXPECT_EQ(bar->title(), "ratio");
    // The fixture had titled this dock "title view". After the swap the dock reports the title of
    // its new bar.
    EXPECT_EQ(view->title(), "ratio");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->closeButton()->isVisible());
    EXPECT_FALSE(bar->floatButton()->isVisible());
    auto *label = bar->findChild<QLabel *>("titleLabel");
    ASSERT_TRUE(label);
    EXPECT_GT(bar->combo->x(), label->x());
    EXPECT_LT(bar->mapTo(f.area.get(), QPoint()).y(), f.rect("view").top());

    // The plain bar says which bar was pressed; the replaced one stays quiet.
    Fixture g({"plain"});
    XHSplitLayout one;
    one.addLayout("plain");
    g.area->applyLayout(&one);
    g.show();
    XDockTitleBar *plain = g.items["plain"]->titleBarWidget();
    QSignalSpy clicked(plain, &XDockTitleBar::clicked);
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QWidget *>(), plain);
    QSignalSpy quiet(bar, &XDockTitleBar::clicked);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(quiet.count(), 0);
}

TEST(DockArea, FocusFollowsTheDockHoldingTheWidget)
{
    Fixture f({"a", "b"});
    XHSplitLayout root;
    root.addLayout("a");
    root.addLayout("b");
    f.area->applyLayout(&root);
    f.show();
    XDockArea *focus = f.area->dockArea();
    // Calls the handler directly with the old and new widget, so the test does not depend on which
    // window the desktop activates.
    focus->focusChanged(nullptr, f.items["b"]->widget());
    EXPECT_EQ(focus->focusedItem(), f.items["b"]);
    EXPECT_TRUE(f.items["b"]->titleBarWidget()->property("focused").toBool());
    // A title bar counts as part of its dock just as the content does, and the mark must leave the
    // bar that had it.
    focus->focusChanged(f.items["b"]->widget(), f.items["a"]->titleBarWidget());
    EXPECT_EQ(focus->focusedItem(), f.items["a"]);
    EXPECT_FALSE(f.items["b"]->titleBarWidget()->property("focused").toBool());
    QWidget outside;
    // A widget in no dock clears the focused item instead of keeping the last one.
    focus->focusChanged(nullptr, &outside);
    EXPECT_EQ(focus->focusedItem(), nullptr);
}

TEST(DockArea, DocksCanBeRemovedOrDeletedInAnyOrder)
{
    Fixture f({"a", "b", "c"});
    // None of these names belong to "a", "b" or "c", so this layout places nothing, and the next
    // one must still work.
    f.area->applyLayout(workspaceLayout().get());
    XHSplitLayout root;
    root.addLayout("a");
    root.addLayout("b");
    root.addLayout("c");
    f.area->applyLayout(&root);
    f.show();
    // The guarded pointer turns null when its widget dies, which shows that deleting a dock
    // deletes its content too.
    QPointer<QWidget> content = f.items["b"]->widget();
    delete f.items.take("b");
    EXPECT_TRUE(content.isNull());
    // Removing takes the dock out of the area and hides it but does not delete it, so it can be
    // added again below.
    f.area->removeDockItem(f.items["c"]);
    EXPECT_EQ(f.area->dockItems().size(), 1);
    EXPECT_TRUE(f.items["c"]->isHidden());
    f.area->addDockItem(f.items["c"]);
    XInsertItem back("c", "a", XInsertItem::Left);
    f.area->updateLayout({&back});
    QCoreApplication::processEvents();
    EXPECT_LT(f.rect("c").right(), f.rect("a").left());
    // The area goes first; its docks outlive it as plain objects.
    KRVDockItem *survivor = new KRVDockItem(new QLabel("s"));
    survivor->setKeyId("s");
    f.area->addDockItem(survivor);
    // The survivor must lose its link to the area here, and the test then deletes it itself.
    f.area.reset();
    EXPECT_EQ(survivor->area(), nullptr);
    delete survivor;
}

} // namespace

// The item's style paints its own frame, never the widgets it holds: a
// tree or a plain panel in a black item keeps its light background behind
// its black text.
TEST(DockArea, ItemStyleStaysOnTheFrame)
{
    auto *tree = new QTreeWidget;
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"element"}));
    auto *panel = new QWidget;
    new QLabel("property", panel);
    // Pairs the widget given to the dock with the one whose background is sampled. For a tree that
    // is the viewport, which paints the rows.
    const QList<QPair<QWidget *, QWidget *>> cases = {{tree, tree->viewport()}, {panel, panel}};
    Fixture f({});
    for (const auto &c : cases) {
        auto *item = new KRVDockItem(c.first, f.area.get());
        item->setKeyId(QString::number(f.area->children().size()));
        item->setStyleSheet("background-color:black;");
        f.area->addDockItem(item);
        f.area->refreshStyleSheet();
    }
    f.show();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.first->metaObject()->className());
        const QImage frame = c.first->parentWidget()->grab().toImage();
        EXPECT_TRUE(testsupport::colourNear(frame.pixelColor(frame.width() / 2, 1), QColor(Qt::black), 2));
        // Samples mid-width, two pixels above the lower edge, away from the tree row and the label
        // text at the top.
        const QPoint spot = c.second->mapTo(c.first->parentWidget(), QPoint(c.second->width() / 2, c.second->height() - 2));
        const QColor background = frame.pixelColor(spot);
        // Lightness runs from 0 for black to 255 for white, so a background that took on the
        // item's black would fail.
        EXPECT_GT(background.lightness(), 128) << qPrintable(background.name());
    }
}
