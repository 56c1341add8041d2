/*
 * Tests the drop-down box, its fixed-style variant and the date button by driving them as widgets
 * and reading back their text, style sheet, popup and signals. The box and the date button share a
 * pattern: a placeholder while nothing is chosen, a popup to choose from, a clear button that
 * shows over a value, and sigSelected to announce a change. Most steps call the controls directly;
 * clicks and hover events are sent where the route of the event itself matters. Several tests run
 * one control through a chain of states, so their steps depend on the order. Two tests also save a
 * picture of the open popup.
 */
#include "ControlShot.h"
#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "CustomStyleComboBox.h"
#include "RotateButton.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// The heights fit 30 per entry plus 18, capped at 260: 2 entries give 78 and 8 give 258, while 9
// would need 288 and get 260.
TEST(CustomComboBox, PopupHeights)
{
    struct Case {
        int count, height;
    } cases[] = {{2, 78}, {20, 260}, {1, 48}, {8, 258}, {9, 260}};
    for (const Case &c : cases)
        EXPECT_EQ(CustomComboBox::popupHeightFor(c.count), c.height) << c.count;
}

// Texts and ids are matched by position, so their counts must agree unless the ids are left out. A
// mismatch returns false, and by then the old entries and the choice are gone, so a caller can't
// count on the previous list surviving.
TEST(CustomComboBox, ItemsTextsAndIds)
{
    CustomComboBox box;
    box.setPlaceholderText(QStringLiteral("请选择"));
    EXPECT_TRUE(box.setItems({QStringLiteral("a"), QStringLiteral("b")}, {1, 2}));
    EXPECT_FALSE(box.setItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, {1, 2}));
    EXPECT_EQ(box.listWidget()->count(), 0) << "a refused list still drops the old entries";
    EXPECT_FALSE(box.currentId().isValid());
    EXPECT_EQ(box.text(), QStringLiteral("请选择"));
    // An index with no entry behind it is ignored and leaves the choice at -1.
    box.choose(0);
    EXPECT_EQ(box.currentIndex(), -1) << "nothing left to choose";
    EXPECT_TRUE(box.setItems({QStringLiteral("a"), QStringLiteral("b")}, {1, 2}));
    box.choose(1);
    // Index 1 leads to the second id, 2; ids and indexes are separate things.
    EXPECT_EQ(box.currentId(), QVariant(2));
    EXPECT_FALSE(box.setItems({QStringLiteral("x")}, {1, 2}));
    EXPECT_EQ(box.currentIndex(), -1) << "the refused list drops the choice";
    EXPECT_EQ(box.text(), QStringLiteral("请选择"));
    EXPECT_TRUE(box.setItems({QStringLiteral("a"), QStringLiteral("b")}, {1, 2}));
    box.choose(1);
    EXPECT_TRUE(box.setItems({QStringLiteral("only texts")}));
    EXPECT_FALSE(box.currentId().isValid()) << "new entries drop the choice";
    box.choose(0);
    EXPECT_EQ(box.currentText(), QStringLiteral("only texts"));
    // Entries set without ids can be chosen, but their id stays invalid, so callers have to use
    // the text or the index.
    EXPECT_FALSE(box.currentId().isValid());
}

TEST(CustomComboBox, LongTextElidedButCurrentTextFull)
{
    CustomComboBox box;
    // The narrow fixed width forces the shortening. text() is what the button shows and may be
    // cut, so code that needs the chosen name must read currentText().
    box.setFixedSize(140, 30);
    const QString longName = QStringLiteral("欧阳某某某某某某某某某某某某某某某某某");
    box.setItems({longName});
    box.choose(0);
    EXPECT_EQ(box.currentText(), longName);
    EXPECT_NE(box.text(), longName);
    EXPECT_LT(box.text().size(), longName.size());
}

// A query matches any unbroken run, regardless of case, in one of three forms of an entry: its
// text, its full pinyin or its pinyin initials. Results are indexes in list order. "zs" finds
// entries 1 and 3 by their initials z-s and z-s-f, whereas "zf" finds nothing because s stands
// between the two letters.
TEST(CustomComboBox, SearchByTextAndPinyin)
{
    CustomComboBox box;
    box.setItems({QStringLiteral("abc-1"), QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三丰"),
                  QStringLiteral("王五"), QStringLiteral("\u212A1-柱")}); // the Kelvin sign lower-cases to 'k'

    // An empty query returns the full list. The rows that expect nothing guard the borders between
    // the three forms: a match may not begin in one and end in another. The trailing line break in
    // the last query doesn't change what is found.
    struct Case {
        const char *query;
        QList<int> found;
    } cases[] = {
        {"ABC", {0}},
        {"zhang", {1, 3}},
        {"zhangsanfeng", {3}},
        {"zs", {1, 3}},
        {"zsf", {3}},
        {"sf", {3}},
        {"zf", {}}, // initials only where the run occurs
        {"李", {2}},
        {"", {0, 1, 2, 3, 4, 5}},
        {"k1", {5}}, // a Latin run of the text the pinyin does not keep
        {"1-zhu", {5}},
        {"nothing", {}},
        {"三z", {}}, // no run across the text and its pinyin
        {"nzs", {}}, // nor across the pinyin and its initials
        {"san\n", {1, 3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(box.search(QString::fromUtf8(c.query)), c.found) << c.query;
}

// The count runs through the whole test: the first choice makes 1, repeating it adds nothing, and
// each of the two clears adds one, which makes 3.
TEST(CustomComboBox, SignalsOnceAndOnlyOnChange)
{
    CustomComboBox box;
    box.setItems({QStringLiteral("a"), QStringLiteral("b")});
    QSignalSpy spy(&box, &CustomComboBox::sigSelected);
    box.choose(1);
    EXPECT_EQ(spy.count(), 1);
    box.choose(1);
    EXPECT_EQ(spy.count(), 1) << "re-clicking the current item emits nothing";
    box.slotClear();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(box.currentIndex(), -1);
    box.slotClear();
    EXPECT_EQ(spy.count(), 3) << "a clear is announced also without a choice";
    box.choose(0);
    box.resetSelection();
    // The fourth signal comes from choosing entry 0 just before; the reset adds none. Use it where
    // listeners must not react, and slotClear where they should.
    EXPECT_EQ(spy.count(), 4) << "resetSelection is silent";
}

namespace {
// A box of two entries, 170 x 30, on the host window.
CustomComboBox *boxOfTwo(QWidget &host)
{
    // The host becomes the parent and owns the box, so the returned pointer is good only as long
    // as the host lives.
    host.resize(300, 80);
    auto *box = new CustomComboBox(&host);
    box->setGeometry(10, 10, 170, 30);
    box->setItems({QStringLiteral("a"), QStringLiteral("b")});
    return box;
}
// The pointer comes over the widget or leaves it.
void hover(QWidget *w, bool over)
{
    // Sends the event directly and at once, without moving the real pointer. The control has to
    // remember the state by itself until the opposite event is sent.
    QEvent e(over ? QEvent::Enter : QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

// Three conditions must hold together for the clear button to show: clearing is allowed, an entry
// is chosen and the pointer is over the box. Arrow and clear button share the right end, so
// exactly one of them is visible in each case.
TEST(CustomComboBox, ClearButtonOnlyOverAChoiceWhileAllowed)
{
    struct Case {
        bool clearable, chosen, hovered, shown;
    } cases[] = {
        {true, true, true, true},    {true, false, true, false},  {true, true, false, false},
        {false, true, true, false},  {false, false, true, false},
    };
    for (const Case &c : cases) {
        QWidget host;
        CustomComboBox *box = boxOfTwo(host);
        box->setClearEnabled(c.clearable);
        host.show();
        if (c.chosen)
            box->choose(1);
        if (c.hovered)
            hover(box, true);
        // Builds a label such as "110" from the three flags, so that a failure names its case.
        const std::string what = std::to_string(c.clearable) + std::to_string(c.chosen) + std::to_string(c.hovered);
        EXPECT_EQ(box->clearButton()->isVisible(), c.shown) << what;
        EXPECT_EQ(box->arrow()->isVisible(), !c.shown) << what << ": the arrow gives way to the clear button";
        if (c.shown) {
            EXPECT_TRUE(box->rect().contains(box->clearButton()->geometry())) << "over the box's right end";
            EXPECT_GT(box->clearButton()->x(), box->width() / 2);
            EXPECT_FALSE(box->clearButton()->icon().pixmap(16, 16).isNull()) << "the clear picture is compiled in";
        }
    }
}

// Follows the clear button through a click, a new choice and a change of permission, with the
// pointer state carried along between the steps.
TEST(CustomComboBox, ClearButtonClearsAndDisallowingHidesIt)
{
    QWidget host;
    CustomComboBox *box = boxOfTwo(host);
    box->setPlaceholderText(QStringLiteral("请选择"));
    host.show();
    box->choose(0);
    hover(box, true);
    ASSERT_TRUE(box->clearButton()->isVisible());
    QSignalSpy selected(box, &CustomComboBox::sigSelected);
    // The box is itself a push button, and its own click would open the list. The spy shows that a
    // click on the clear button doesn't pass through to it.
    QSignalSpy opened(box, &QPushButton::clicked);
    QTest::mouseClick(box->clearButton(), Qt::LeftButton);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(opened.count(), 0) << "the click does not open the list";
    EXPECT_FALSE(box->popup()->isVisible());
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->text(), QStringLiteral("请选择"));
    EXPECT_FALSE(box->clearButton()->isVisible()) << "nothing left to clear";

    box->choose(1);
    // No new hover event was sent after the clear; the box still knows the pointer is over it, so
    // a new choice brings the button back.
    EXPECT_TRUE(box->clearButton()->isVisible()) << "still under the pointer";
    box->setClearEnabled(false);
    EXPECT_FALSE(box->clearButton()->isVisible());
    EXPECT_TRUE(box->arrow()->isVisible());
    // The pointer leaves while clearing is off. Allowing it again must go by the present pointer
    // state, not by the one from when the button was last visible.
    hover(box, false);
    box->setClearEnabled(true);
    EXPECT_FALSE(box->clearButton()->isVisible()) << "not under the pointer any more";
}

// The text set before the first list becomes the placeholder, and a foreign style sheet set at the
// same time is replaced. After that the sheet is rebuilt from two independent facts: whether
// something is chosen sets the text colour, and whether the popup is open sets the border.
TEST(CustomComboBox, StyleFollowsTheStateAndTheFormTextIsThePlaceholder)
{
    QWidget host;
    host.resize(300, 320);
    auto *box = new CustomComboBox(&host);
    box->setGeometry(10, 10, 170, 30);
    box->setText(QStringLiteral("未开始半透明"));
    box->setStyleSheet(QStringLiteral("QPushButton{color: red;}"));
    box->setItems({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(box->text(), QStringLiteral("未开始半透明")) << "the form's text stays as the placeholder";
    EXPECT_FALSE(box->styleSheet().contains(QStringLiteral("red"))) << "new entries reset the sheet";
    host.show();
    // A choose value of -1 leaves the choice as it is. The steps run on the same box, so the rows
    // without a choice must come before those with one, as no step clears it.
    struct Step {
        int choose;
        bool open;
        const char *text, *border;
    } steps[] = {
        {-1, false, "rgb(187, 187, 187)", "rgb(221,221,221)"},
        {-1, true, "rgb(187, 187, 187)", "rgb(30,145,255)"},
        {0, false, "rgb(255, 255, 255)", "rgb(221,221,221)"},
        {0, true, "rgb(255, 255, 255)", "rgb(30,145,255)"},
    };
    for (const Step &s : steps) {
        if (s.choose >= 0)
            box->choose(s.choose);
        if (s.open)
            box->showPopup();
        else
            box->hidePopup();
        const QString sheet = box->styleSheet();
        EXPECT_TRUE(sheet.contains(QStringLiteral("color: ") + QLatin1String(s.text))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("solid ") + QLatin1String(s.border))) << sheet.toStdString();
    }
    box->hidePopup();
    // The box shows "a" at this point. The placeholder must come back as the form's first text and
    // not be taken from the button's current text again.
    box->setItems({QStringLiteral("c")});
    EXPECT_EQ(box->text(), QStringLiteral("未开始半透明")) << "a second list keeps the first placeholder";

    // Without a list yet, a new size keeps the form's text.
    auto *bare = new CustomComboBox(&host);
    bare->setText(QStringLiteral("未关联半透明"));
    bare->setGeometry(10, 60, 150, 30);
    bare->show();
    // A resize works out the shown text anew; before any list is set it must not wipe out the text
    // from the form.
    bare->resize(170, 30);
    EXPECT_EQ(bare->text(), QStringLiteral("未关联半透明"));
    EXPECT_EQ(bare->placeholderText(), QStringLiteral("未关联半透明"));
}

// This variant keeps one sheet whether closed, open or with a choice, where the plain box changes
// its sheet with its state.
TEST(CustomStyleComboBox, OneSheetInEveryState)
{
    QWidget host;
    host.resize(300, 320);
    auto *box = new CustomStyleComboBox(&host);
    box->setGeometry(10, 10, 170, 30);
    EXPECT_EQ(box->styleSheet(), CustomStyleComboBox::uniformStyleSheet());
    // As in the plain box, setting entries throws out a sheet set from outside.
    box->setStyleSheet(QStringLiteral("QPushButton{color: red;}"));
    box->setItems({QStringLiteral("a")});
    host.show();
    EXPECT_EQ(box->styleSheet(), CustomStyleComboBox::uniformStyleSheet());
    box->showPopup();
    EXPECT_EQ(box->styleSheet(), CustomStyleComboBox::uniformStyleSheet());
    box->choose(0);
    EXPECT_EQ(box->styleSheet(), CustomStyleComboBox::uniformStyleSheet());
    EXPECT_TRUE(CustomStyleComboBox::uniformStyleSheet().contains(QStringLiteral("rgba(0, 0, 0, 56)")));
}

// Filters the open list through the search field, then picks a filtered entry. Typing "zs" leaves
// the two names whose initials begin with z and s.
TEST(CustomComboBox, OpenPopupWithSearchShot)
{
    QWidget host;
    host.resize(400, 360);
    host.setStyleSheet(QStringLiteral("background-color: rgb(45, 48, 56);"));
    auto *box = new CustomComboBox(&host);
    box->setGeometry(20, 20, 170, 30);
    box->setPlaceholderText(QStringLiteral("请选择创建人"));
    box->setSearchVisible(true);
    box->setItems({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三丰"), QStringLiteral("王五")});
    host.show();
    box->showPopup();
    ASSERT_TRUE(box->popup()->isVisible());
    box->searchLine()->setText(QStringLiteral("zs"));
    // Filtering hides rows and doesn't remove them, so the visible ones are counted, and row 2
    // still means the third entry of the full list afterwards.
    int shown = 0;
    for (int i = 0; i < box->listWidget()->count(); ++i)
        shown += box->listWidget()->item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 2);
    saveControlShot(box->popup(), QStringLiteral("zyvviewer_combo_search.png"));
    // Emits the list's own signal in place of a mouse click; the box reacts by choosing the entry
    // and closing the popup.
    box->listWidget()->itemClicked(box->listWidget()->item(2));
    EXPECT_FALSE(box->popup()->isVisible());
    EXPECT_EQ(box->currentText(), QStringLiteral("张三丰"));
}

// An outside click has two effects: it closes the popup and still works on the control under it,
// so the user needn't click twice. The box itself is the exception, where the click just closes.
TEST(CustomComboBox, ClickOutsideClosesThePopupAndReachesTheControlBeneath)
{
    QWidget host;
    host.resize(500, 400);
    auto *box = new CustomComboBox(&host);
    box->setGeometry(20, 20, 170, 30);
    box->setItems({QStringLiteral("张三"), QStringLiteral("李四")});
    auto *beneath = new QPushButton(QStringLiteral("other"), &host);
    beneath->setGeometry(300, 20, 120, 30);
    host.show();
    // The clicks below go to the native window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicked(beneath, &QPushButton::clicked);
    QSignalSpy selected(box, &CustomComboBox::sigSelected);
    // Clicks as the window system delivers them, so the open popup sees them first.
    const auto click = [&](QWidget *target) {
        // A click on a window takes window coordinates, so the centre of the target is converted
        // to the host's system.
        const QPoint at = target->mapTo(&host, target->rect().center());
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    };

    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->popup()->isVisible());
    click(beneath);
    EXPECT_FALSE(box->popup()->isVisible());
    EXPECT_EQ(clicked.count(), 1) << "the click reaches the control beneath";
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(box->currentIndex(), -1);

    // A click on the box itself while open only closes the popup.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->popup()->isVisible());
    click(box);
    // The click closes the popup and also lands on the button that opens it. Without a guard
    // against this, the popup would come straight back.
    EXPECT_FALSE(box->popup()->isVisible()) << "not opened again by the same click";
    EXPECT_EQ(clicked.count(), 1);
}

// lastDate() gives the date shown just before the latest pick. After setDate to April 30 and a
// pick of May 1 it is April 30; after a pick over the placeholder it is empty. Only the picks
// signal, so a program can fill in a date without setting off its own handlers.
TEST(CustomDateWidget, LastDateAndSilentSet)
{
    CustomDateWidget date;
    date.setPlaceholderText(QStringLiteral("选择开始时间"));
    QSignalSpy spy(&date, &CustomDateWidget::sigSelected);
    date.setDate(QString());
    date.setDate(QStringLiteral("2020-04-30"));
    EXPECT_EQ(spy.count(), 0) << "setDate is silent";
    date.pickDate(QDate(2020, 5, 1));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(date.dateText(), QStringLiteral("2020-05-01"));
    EXPECT_EQ(date.lastDate(), QStringLiteral("2020-04-30"));
    date.setDate(QString());
    EXPECT_EQ(date.text(), QStringLiteral("选择开始时间"));
    date.pickDate(QDate(2020, 6, 1));
    EXPECT_TRUE(date.lastDate().isEmpty()) << "a pick over the placeholder";
    date.setDate(QStringLiteral("garbage"));
    // Text that can't be read as a date leaves the control without one.
    EXPECT_TRUE(date.dateText().isEmpty());
}

namespace {
// A date button near the bottom of its host window, with room above it.
CustomDateWidget *dateNearTheBottom(QWidget &host)
{
    // The button ends at 400 of 420, so there is no room for a calendar below it but 370 above.
    host.resize(300, 420);
    auto *date = new CustomDateWidget(&host);
    date->setGeometry(10, 370, 140, 30);
    return date;
}
} // namespace

// Clearing can happen in two ways, by a press on the right end of the date button itself or by the
// clear button's own click, and both must end in the same state.
TEST(CustomDateWidget, ClearButtonOverAShownDateRemovesIt)
{
    QWidget host;
    CustomDateWidget *date = dateNearTheBottom(host);
    date->setPlaceholderText(QStringLiteral("选择开始时间"));
    host.show();
    EXPECT_FALSE(date->hasDate());
    EXPECT_TRUE(date->dateText().isEmpty());
    hover(date, true);
    EXPECT_FALSE(date->clearButton()->isVisible()) << "nothing to clear over the placeholder";
    hover(date, false);

    // Setting one date and picking another gives lastDate() a value, so the test can show below
    // that clearing doesn't touch it.
    date->setDate(QStringLiteral("2020-04-30"));
    date->pickDate(QDate(2020, 5, 1));
    ASSERT_TRUE(date->hasDate());
    hover(date, true);
    ASSERT_TRUE(date->clearButton()->isVisible());
    EXPECT_TRUE(date->rect().contains(date->clearButton()->geometry())) << "over the button's right end";
    EXPECT_GT(date->clearButton()->x(), date->width() / 2);
    hover(date, false);
    EXPECT_FALSE(date->clearButton()->isVisible()) << "gone with the pointer";

    // A press on the right end while the clear button shows removes the date
    // without opening the calendar; another press there opens it.
    hover(date, true);
    QSignalSpy spy(date, &CustomDateWidget::sigSelected);
    // With a width of 140 and a height of 30 this is the point (132, 15), within the area the
    // clear button covers. The click is sent to the date button, so it is the position that
    // decides.
    const QPoint rightEnd(date->width() - 8, date->height() / 2);
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, rightEnd);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(date->hasDate());
    EXPECT_EQ(date->text(), QStringLiteral("选择开始时间"));
    EXPECT_EQ(date->lastDate(), QStringLiteral("2020-04-30")) << "the last date stays";
    // Clearing also moves the calendar back to today, so it doesn't open on the removed date.
    EXPECT_EQ(date->calendar()->selectedDate(), QDate::currentDate());
    EXPECT_FALSE(date->popup()->isVisible());
    EXPECT_FALSE(date->clearButton()->isVisible());
    // The same spot now opens the calendar: with the date gone the clear button is hidden, and the
    // right end is an ordinary part of the button again.
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, rightEnd);
    EXPECT_TRUE(date->popup()->isVisible());
    date->popup()->hide();

    date->setDate(QStringLiteral("2024-05-20"));
    hover(date, true);
    QTest::mouseClick(date->clearButton(), Qt::LeftButton);
    // The second signal belongs to this click; the setDate before it was silent.
    EXPECT_EQ(spy.count(), 2) << "the clear button's own click";
    EXPECT_FALSE(date->hasDate());
}

// Opens the calendar by a click and checks place, size and look, then picks a day and checks that
// the closed look returns.
TEST(CustomDateWidget, CalendarOpensAboveTheButtonWithTheOpenLook)
{
    QWidget host;
    CustomDateWidget *date = dateNearTheBottom(host);
    date->setDate(QStringLiteral("2024-05-20"));
    host.show();
    EXPECT_TRUE(date->styleSheet().contains(QStringLiteral("solid rgb(221,221,221)")));
    QTest::mouseClick(date, Qt::LeftButton);
    ASSERT_TRUE(date->popup()->isVisible());
    const QPoint top = date->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(date->popup()->size(), QSize(CustomDateWidget::kPopupWidth, CustomDateWidget::kPopupHeight));
    // The popup starts kPopupRise above the button's top edge, in screen coordinates. That rise
    // must be at least the popup's height, or the calendar would cover the button, which the next
    // check would catch.
    EXPECT_EQ(date->popup()->pos(), top - QPoint(0, CustomDateWidget::kPopupRise));
    EXPECT_LT(date->popup()->frameGeometry().bottom(), top.y()) << "the calendar does not cover the button";
    EXPECT_TRUE(date->styleSheet().contains(QStringLiteral("solid rgb(30,145,255)"))) << "open look";
    // No hover was sent in this test; the open calendar is enough to show the clear button over a
    // date.
    EXPECT_TRUE(date->clearButton()->isVisible()) << "a shown date can be cleared while open";
    // Emits the calendar's signal directly, as a click on that day would.
    date->calendar()->clicked(QDate(2024, 5, 22));
    EXPECT_FALSE(date->popup()->isVisible());
    EXPECT_EQ(date->dateText(), QStringLiteral("2024-05-22"));
    EXPECT_TRUE(date->styleSheet().contains(QStringLiteral("color: rgb(255, 255, 255)")));
    EXPECT_TRUE(date->styleSheet().contains(QStringLiteral("solid rgb(221,221,221)"))) << "closed look again";
}

// Runs the date button as a window of its own, without a host. The calendar opens on the date
// already set, and picking another day closes it with a single signal.
TEST(CustomDateWidget, CalendarPopupShot)
{
    CustomDateWidget date;
    date.setFixedSize(140, 30);
    date.setDate(QStringLiteral("2024-05-20"));
    date.show();
    date.showPopup();
    ASSERT_TRUE(date.popup()->isVisible());
    EXPECT_EQ(date.calendar()->selectedDate(), QDate(2024, 5, 20));
    saveControlShot(date.popup(), QStringLiteral("zyvviewer_calendar_popup.png"));
    QSignalSpy spy(&date, &CustomDateWidget::sigSelected);
    date.calendar()->clicked(QDate(2024, 5, 22));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(date.popup()->isVisible());
}
