// The calendar strip: geometry, rows, selection, keys, the indicator and
// the vernier, driven with real input events, offscreen.
#include <TestPaths.h>
#include <TimeLine.h>
#include <TimeLineButton.h>
#include <TimeLineDialog.h>
#include <TimeLineGrid.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

// Readable failures for lists of signal names.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << list.join(QLatin1Char(',')).toStdString();
}
// PrintTo sits in Qt's namespace so that GoogleTest finds it by argument-dependent lookup when it
// prints a QStringList.
QT_END_NAMESPACE

namespace {

// Weeks start on Monday here, so a view starting on this date has a week boundary at x = 0 and
// pixel positions can be worked out by hand.
const QDate kMonday(2024, 1, 1);

// The time defaults to midnight, so at(date) is the very start of that day.
QDateTime at(const QDate &d, int h = 0, int m = 0, int s = 0, int ms = 0)
{
    return QDateTime(d, QTime(h, m, s, ms));
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Follows Qt's convention: a release no longer lists its button as held, and a move names no
    // causing button but still lists the held one. Drag code that looks at buttons() depends on
    // this.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    // sendEvent() is synchronous, so the signals caused directly by the event are out when the
    // helper returns.
    QApplication::sendEvent(w, &e);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

void wheel(QWidget *w, const QPoint &pos, int delta, Qt::KeyboardModifiers mods)
{
    // delta is the vertical angle; 120 is one notch of an ordinary wheel.
    QWheelEvent e(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Records the names of the time line's signals in emission order.
struct SignalLog {
    explicit SignalLog(TimeLine &line)
    {
        // The connections belong to the log's own context object and end with the log, so a log
        // made inside a loop records that iteration alone.
        QObject *ctx = &context;
        // add() returns a slot without parameters, which Qt accepts for signals with arguments;
        // one helper therefore serves all seven signals.
        auto add = [this](const char *name) { return [this, name] { names << QLatin1String(name); }; };
        QObject::connect(&line, &TimeLine::selectionChanged, ctx, add("selectionChanged"));
        QObject::connect(&line, &TimeLine::editSelectionChanged, ctx, add("editSelectionChanged"));
        QObject::connect(&line, &TimeLine::editSelectionChanging, ctx, add("editSelectionChanging"));
        QObject::connect(&line, &TimeLine::indicatorChanged, ctx, add("indicatorChanged"));
        QObject::connect(&line, &TimeLine::editIndicatorChanged, ctx, add("editIndicatorChanged"));
        QObject::connect(&line, &TimeLine::editIndicatorChanging, ctx, add("editIndicatorChanging"));
        QObject::connect(&line, &TimeLine::editVernierChanged, ctx, add("editVernierChanged"));
    }
    QStringList names;
    // Declared after names and so destroyed before it, which cuts the connections while the list
    // still exists.
    QObject context;
};

// A time line 840 px wide (grid 800 px) starting on Monday 2024-01-01.
class TimeLineTest : public ::testing::Test
{
protected:
    void SetUp() override { rebuild(); }
    // Replaces the time line, so grid pointers, logs and spies taken from the former one are of no
    // use afterwards; create them after calling this or configure().
    void rebuild()
    {
        holder = std::make_unique<TimeLine>();
        holder->resize(840, holder->height());
        holder->show();
        grid = holder->grid();
        // The x values in the tests are computed for a grid 800 px wide, for example 25 days at 32
        // px.
        ASSERT_EQ(grid->width(), 800);
        grid->setViewStart(at(kMonday));
    }
    // Mode and pixels per day (zoom values: mode 1 as is, otherwise x 10).
    // The free mode is the state after construction: setMode(0) takes the
    // rows of mode 2.
    void configure(int mode, int zoom)
    {
        // Starting from a new time line keeps selection, marks and indicator of an earlier case
        // out of the next one.
        rebuild();
        if (mode != ModeFree)
            grid->setMode(mode);
        grid->setZoomValue(zoom);
        grid->setViewStart(at(kMonday));
        // Grabbing forces a paint now, so the painted rows, edges and labels read afterwards
        // belong to this mode and zoom.
        grid->grab();
    }
    // Finds the vertical middle of the row showing the given unit, or -1 if no row does. With a
    // band of 8 px and rows of 20 px the third row gives 8 + 40 + 10 = 58.
    int rowY(int type) const
    {
        for (int i = 0; i < 4; ++i)
            if (grid->paintedRowType(i) == type)
                return grid->bandHeight() + i * grid->rowHeight() + grid->rowHeight() / 2;
        return -1;
    }
    void selectionOf(QDateTime &s, QDateTime &e, int &type) const { grid->selection(s, e, type); }

    std::unique_ptr<TimeLine> holder;
    TimeLineGrid *grid = nullptr;
};

struct RowCase {
    int mode;
    int zoom;
    std::vector<int> rows;
};

// In mode 1 the day row is there at 16 px per day and gone at 6. In the free mode the rows change
// between 80 and 79, that is between 8.0 and 7.9 px per day: below 8 the days give way to a year
// row.
TEST_F(TimeLineTest, RowsFollowModeAndZoom)
{
    const RowCase cases[] = {
        {ModeYearMonthDay, 16, {DateYear, DateMonth, DateDay}},
        {ModeYearMonthDay, 6, {DateYear, DateMonth}},
        {ModeYearMonthWeek, 40, {DateYear, DateMonth, DateWeek}},
        {ModeYearMonthWeek, 320, {DateYear, DateMonth, DateWeek}}, // never a day row
        {ModeFree, 320, {DateMonth, DateWeek, DateDay}},
        {ModeFree, 80, {DateMonth, DateWeek, DateDay}},
        {ModeFree, 79, {DateYear, DateMonth, DateWeek}},
        {ModeFree, 10, {DateYear, DateMonth, DateWeek}},
    };
    for (const RowCase &c : cases) {
        configure(c.mode, c.zoom);
        std::vector<int> painted;
        // There are four row slots, and a type of 0 marks an empty one.
        for (int i = 0; i < 4; ++i)
            if (grid->paintedRowType(i))
                painted.push_back(grid->paintedRowType(i));
        EXPECT_EQ(painted, c.rows) << "mode " << c.mode << " zoom " << c.zoom;
    }
}

TEST_F(TimeLineTest, FreshGridIsModeFreeAt32)
{
    // Uses its own time line because the fixture has already resized its own and moved the view
    // start.
    TimeLine fresh;
    EXPECT_EQ(fresh.grid()->mode(), ModeFree);
    EXPECT_FLOAT_EQ(fresh.grid()->pixelsPerDay(), 32.0f);
    EXPECT_EQ(fresh.grid()->height(), 77);
    EXPECT_EQ(fresh.height(), 77);
    fresh.grid()->setVernierVisible(false);
    // Hiding the vernier takes 16 px off the height: 77 - 16 = 61.
    EXPECT_EQ(fresh.grid()->height(), 61);
    // The indicator sits at noon of the day after the view start.
    EXPECT_EQ(fresh.grid()->indicatorTime(), at(fresh.grid()->viewStart().date().addDays(1), 12));
}

struct PositionCase {
    QDateTime viewStart;
    int zoom; // mode 0, pixels per day x 10
    QDate date;
    int x;
};

// positionOf() takes the middle of the day, measures from the view start and truncates toward
// zero. At 32 px per day the third day gives 2.5 x 32 = 80; with the view starting at noon the
// first day gives 16 - 16 = 0.
TEST_F(TimeLineTest, PositionOfTruncatesTheMiddleOfTheDay)
{
    const PositionCase cases[] = {
        {at(kMonday), 320, kMonday, 16},
        {at(kMonday), 320, kMonday.addDays(2), 80},
        {at(kMonday, 12), 320, kMonday, 0},
        {at(kMonday, 6), 30, kMonday.addDays(1), 3},     // -0.75 + 1.5 x 3
        {at(kMonday, 18), 30, kMonday.addDays(1), 2},    // -2.25 + 4.5
        {at(kMonday), 15, kMonday.addDays(-1), 0},       // truncate(-0.75) is 0
        {at(kMonday), 15, kMonday.addDays(-2), -2},      // truncate(-2.25)
    };
    for (const PositionCase &c : cases) {
        configure(ModeFree, c.zoom);
        grid->setViewStart(c.viewStart);
        // The hour passed in is ignored: 15:00 would lie at x = 20 at 32 px per day, but the
        // expected value for that day is 16.
        EXPECT_EQ(grid->positionOf(at(c.date, 15)), c.x) << c.viewStart.toString().toStdString() << " " << c.zoom;
    }
}

TEST_F(TimeLineTest, TimeAtAndRowUnderThePoint)
{
    configure(ModeFree, 320);
    int r = -1;
    // 48 / 32 = 1.5 days after the view start, so noon of the second day.
    EXPECT_EQ(grid->timeAt(QPoint(48, 0), &r), at(kMonday.addDays(1), 12));
    EXPECT_EQ(r, 0); // the vernier band
    // x = 8 is a quarter of a 32 px day and gives 06:00; y is 5 px into the first row, which shows
    // months in this layout.
    EXPECT_EQ(grid->timeAt(QPoint(8, 8 + 5), &r), at(kMonday, 6));
    EXPECT_EQ(r, DateMonth);
    // 45 / 20 = 2.25 falls in the third row, the days.
    grid->timeAt(QPoint(8, 8 + 45), &r);
    EXPECT_EQ(r, DateDay);
    grid->timeAt(QPoint(8, 8 + 60), &r); // exactly 3.0 reads the fourth entry
    EXPECT_EQ(r, 0);
}

TEST_F(TimeLineTest, WeekCellsCarryFractionsPastOnePointZeroZeroZeroOne)
{
    // 1.5 px per day: a week is 10.5 px; a carry of exactly 1.0 adds nothing.
    configure(ModeYearMonthWeek, 15);
    int weekRow = -1;
    for (int i = 0; i < 4; ++i)
        if (grid->paintedRowType(i) == DateWeek)
            weekRow = i;
    ASSERT_GE(weekRow, 0);
    // Edges are whole pixels, so the half pixel of each 10.5 px week is carried on. The first cell
    // is 10 wide and carries 0.5; the second reaches exactly 1.0, which adds no pixel, so it ends
    // at 20; the third has 1.5, becomes 11 wide and ends at 31. From there the widths alternate
    // between 10 and 11.
    const std::vector<int> &edges = grid->paintedCellEdges(weekRow);
    ASSERT_GE(edges.size(), 8u);
    EXPECT_EQ(std::vector<int>(edges.begin(), edges.begin() + 8), (std::vector<int>{0, 10, 20, 31, 41, 52, 62, 73}));
}

struct LabelCase {
    int mode;
    int zoom;
    int type;
    bool expectLabels;
    QString first;
};

TEST_F(TimeLineTest, LabelsFitTheirCells)
{
    // At zoom 2 a day is 0.2 px wide: the leap year 2024 takes 366 x 0.2 = 73 px and January 31 x
    // 0.2 = 6 px, so the year label fits and the month label does not. Week labels are exempt from
    // that check.
    const LabelCase cases[] = {
        {ModeYearMonthDay, 16, DateMonth, true, QStringLiteral("01")},   // year row shown: "MM"
        {ModeFree, 320, DateMonth, true, QStringLiteral("2024-01")},     // no year row: "yyyy-MM"
        {ModeFree, 320, DateDay, true, QStringLiteral("01")},
        {ModeFree, 320, DateWeek, true, QStringLiteral("01")},
        {ModeYearMonthWeek, 2, DateYear, true, QStringLiteral("2024")},  // 73 px for a year
        {ModeYearMonthWeek, 2, DateMonth, false, QString()},             // 6 px: left out
        {ModeYearMonthWeek, 2, DateWeek, true, QStringLiteral("01")},    // drawn even overlapping
    };
    for (const LabelCase &c : cases) {
        configure(c.mode, c.zoom);
        int row = -1;
        for (int i = 0; i < 4; ++i)
            if (grid->paintedRowType(i) == c.type)
                row = i;
        // The row number is used as an index below, so a unit that is not painted has to end the
        // test here.
        ASSERT_GE(row, 0);
        const QStringList &labels = grid->paintedLabels(row);
        EXPECT_EQ(!labels.isEmpty(), c.expectLabels) << c.mode << " " << c.zoom << " " << c.type;
        // The second condition keeps first() off an empty list when the expectation above has
        // already failed.
        if (c.expectLabels && !labels.isEmpty()) {
            EXPECT_EQ(labels.first(), c.first);
        }
    }
}

TEST_F(TimeLineTest, SelectionRangeExpandsToWholeUnits)
{
    // Ends are inclusive, so a unit closes at its last millisecond. The month case passes its
    // bounds in reverse, March before February, and expects them back in order; the day case keeps
    // its times of day.
    struct Case {
        int type;
        QDateTime start, end, expStart, expEnd;
    } cases[] = {
        {DateYear, at(QDate(2024, 5, 3), 7), at(QDate(2025, 2, 1)), at(QDate(2024, 1, 1)), at(QDate(2025, 12, 31), 23, 59, 59, 999)},
        {DateMonth, at(QDate(2024, 3, 9)), at(QDate(2024, 2, 14)), at(QDate(2024, 2, 1)), at(QDate(2024, 3, 31), 23, 59, 59, 999)},
        {DateWeek, at(QDate(2024, 1, 3)), at(QDate(2024, 1, 9)), at(QDate(2024, 1, 1)), at(QDate(2024, 1, 14), 23, 59, 59, 999)},
        {DateDay, at(QDate(2024, 1, 3), 5), at(QDate(2024, 1, 9), 6), at(QDate(2024, 1, 3), 5), at(QDate(2024, 1, 9), 6)},
    };
    // Taken by value because selectionRange() writes its result into its arguments.
    for (auto c : cases) {
        TimeLineGrid::selectionRange(c.start, c.end, c.type);
        EXPECT_EQ(c.start, c.expStart) << c.type;
        EXPECT_EQ(c.end, c.expEnd) << c.type;
    }
    EXPECT_EQ(TimeLineGrid::normalize(QDate(2024, 1, 7), DateWeek), QDate(2024, 1, 1)); // Sunday to its Monday
    // A type value of 3 gives an invalid date instead of some default unit.
    EXPECT_EQ(TimeLineGrid::normalize(QDate(2024, 1, 7), TimeLineDateType(3)), QDate());
}

TEST_F(TimeLineTest, WeekDragFromWednesdayToTuesdayReportsWholeWeeks)
{
    // With 10 px per day the day index is x / 10: 25 is January 3, 45 is January 5 and 85 is
    // January 9.
    configure(ModeYearMonthWeek, 100); // 10 px per day
    SignalLog log(*holder);
    QSignalSpy changed(holder.get(), &TimeLine::selectionChanged);
    const int y = rowY(DateWeek);
    ASSERT_GT(y, 0);
    mouse(grid, QEvent::MouseButtonPress, QPoint(25, y));  // Wednesday 3rd
    // The press alone emits nothing; signals start when the drag reaches another week.
    EXPECT_TRUE(log.names.isEmpty());
    mouse(grid, QEvent::MouseMove, QPoint(45, y));         // Friday: same week, nothing
    EXPECT_TRUE(log.names.isEmpty());
    mouse(grid, QEvent::MouseMove, QPoint(85, y));         // Tuesday 9th
    mouse(grid, QEvent::MouseButtonRelease, QPoint(85, y));
    // The drag reports one changing signal for the one change of weeks. The release then sends the
    // edit signal before the general one.
    EXPECT_EQ(log.names, (QStringList{"editSelectionChanging", "editSelectionChanged", "selectionChanged"}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toDateTime(), at(QDate(2024, 1, 1)));
    // Wednesday to Tuesday touches two weeks, so the range grows to Monday the 1st through Sunday
    // the 14th.
    EXPECT_EQ(changed[0][1].toDateTime(), at(QDate(2024, 1, 14), 23, 59, 59, 999));
    EXPECT_EQ(changed[0][2].value<TimeLineDateType>(), DateWeek);
}

TEST_F(TimeLineTest, ClickWithoutChangeEmitsNothingOnRelease)
{
    configure(ModeYearMonthWeek, 100);
    const int y = rowY(DateWeek);
    mouse(grid, QEvent::MouseButtonPress, QPoint(25, y));
    mouse(grid, QEvent::MouseButtonRelease, QPoint(25, y));
    // Created after the first click, so the signals of making the selection are not counted. Both
    // x = 25 and x = 35 lie in the week of January 1, so the second click leaves the range as it
    // is.
    SignalLog log(*holder);
    mouse(grid, QEvent::MouseButtonPress, QPoint(35, y)); // same week again
    mouse(grid, QEvent::MouseButtonRelease, QPoint(35, y));
    EXPECT_TRUE(log.names.isEmpty());
}

TEST_F(TimeLineTest, VernierBandClickStartsANoneSelection)
{
    configure(ModeYearMonthWeek, 100);
    grid->setSelection(at(QDate(2024, 1, 10)), at(QDate(2024, 1, 10)), DateDay);
    // February 20 is 50 days after the view start, so the vernier begins at x = 500 and its
    // handles stay clear of the clicks at 100 and 300.
    grid->setVernier(at(QDate(2024, 2, 20)), at(QDate(2024, 2, 25)));
    grid->grab();
    struct Case {
        int x;
        QStringList signalsOnRelease;
    } cases[] = {
        {100, {"editSelectionChanged", "selectionChanged"}}, // type day -> none
        {100, {}},                                           // none again, same day
        {300, {"editSelectionChanged", "selectionChanged"}}, // another day
    };
    // The cases share one grid and build on each other: the second is silent because the first has
    // already left a none selection on that day.
    for (const Case &c : cases) {
        SignalLog log(*holder);
        mouse(grid, QEvent::MouseButtonPress, QPoint(c.x, 2));
        mouse(grid, QEvent::MouseButtonRelease, QPoint(c.x, 2));
        EXPECT_EQ(log.names, c.signalsOnRelease) << c.x;
        EXPECT_EQ(grid->selectionType(), DateNone);
    }
}

TEST_F(TimeLineTest, VernierHandlesPanAndShiftExtension)
{
    configure(ModeFree, 320);
    grid->setVernier(at(QDate(2024, 1, 5)), at(QDate(2024, 1, 10)));
    grid->grab();
    // The left handle is dragged, kept not after the right one.
    SignalLog log(*holder);
    // The handle's rectangle is read after the grab above, and its centre is used so that the
    // press surely hits it.
    const QPoint left = grid->vernierLeftRect().center();
    mouse(grid, QEvent::MouseButtonPress, left);
    // x = 69 lies 2.2 days into the view, and the handle lands on the start of that day, January
    // 3.
    mouse(grid, QEvent::MouseMove, QPoint(2 * 32 + 5, left.y()));
    EXPECT_EQ(grid->vernierStart(), at(QDate(2024, 1, 3)));
    // x = 640 would be January 21, past the right handle, so the start stops at the vernier's end.
    mouse(grid, QEvent::MouseMove, QPoint(20 * 32, left.y()));
    EXPECT_EQ(grid->vernierStart(), at(QDate(2024, 1, 10)));
    mouse(grid, QEvent::MouseButtonRelease, QPoint(20 * 32, left.y()));
    // Two moves happened but a single signal is expected, sent for the drag as a whole.
    EXPECT_EQ(log.names, QStringList{"editVernierChanged"});

    // The middle button pans the view by the days dragged.
    mouse(grid, QEvent::MouseButtonPress, QPoint(400, 30), Qt::MiddleButton);
    // 64 px to the left at 32 px per day moves the view two days later.
    mouse(grid, QEvent::MouseMove, QPoint(400 - 64, 30), Qt::MiddleButton);
    mouse(grid, QEvent::MouseButtonRelease, QPoint(400 - 64, 30), Qt::MiddleButton);
    EXPECT_EQ(grid->viewStart(), at(kMonday.addDays(2)));

    // Shift+click moves the end bound of a day selection.
    grid->setViewStart(at(kMonday));
    grid->setSelection(at(QDate(2024, 1, 2)), at(QDate(2024, 1, 2)), DateDay);
    // Attached after setSelection(), so the count covers the Shift+click alone. x = 138 is 4.3
    // days in, which is January 5.
    QSignalSpy changed(holder.get(), &TimeLine::selectionChanged);
    const int y = rowY(DateDay);
    mouse(grid, QEvent::MouseButtonPress, QPoint(4 * 32 + 10, y), Qt::LeftButton, Qt::ShiftModifier);
    mouse(grid, QEvent::MouseButtonRelease, QPoint(4 * 32 + 10, y), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toDateTime().date(), QDate(2024, 1, 2));
    EXPECT_EQ(changed[0][1].toDateTime().date(), QDate(2024, 1, 5));
}

TEST_F(TimeLineTest, KeysStepAndChangeTheUnit)
{
    // Mode 2 shows year, month and week rows but no day row, which decides where Up leads from a
    // day selection.
    configure(ModeYearMonthWeek, 40);
    struct Case {
        TimeLineDateType type;
        QDate start, end;
        int key;
        Qt::KeyboardModifiers mods;
        TimeLineDateType expType;
        QDateTime expStart, expEnd;
        bool emits;
    } cases[] = {
        // Up on a day: no day row, so the week of the end.
        {DateDay, QDate(2024, 1, 3), QDate(2024, 1, 10), Qt::Key_Up, Qt::NoModifier, DateWeek,
         at(QDate(2024, 1, 8)), at(QDate(2024, 1, 14), 23, 59, 59, 999), true},
        // Down on a day changes nothing.
        {DateDay, QDate(2024, 1, 3), QDate(2024, 1, 3), Qt::Key_Down, Qt::NoModifier, DateDay,
         at(QDate(2024, 1, 3)), at(QDate(2024, 1, 3)), false},
        // Page Down on months: both three on, collapsed to the later.
        {DateMonth, QDate(2024, 1, 15), QDate(2024, 2, 10), Qt::Key_PageDown, Qt::NoModifier, DateMonth,
         at(QDate(2024, 5, 1)), at(QDate(2024, 5, 31), 23, 59, 59, 999), true},
        // Page Up: to the earlier.
        {DateMonth, QDate(2024, 5, 15), QDate(2024, 6, 10), Qt::Key_PageUp, Qt::NoModifier, DateMonth,
         at(QDate(2024, 2, 1)), at(QDate(2024, 2, 29), 23, 59, 59, 999), true},
        // Shift+Right extends the end by one unit.
        {DateWeek, QDate(2024, 1, 3), QDate(2024, 1, 3), Qt::Key_Right, Qt::ShiftModifier, DateWeek,
         at(QDate(2024, 1, 1)), at(QDate(2024, 1, 14), 23, 59, 59, 999), true},
        // Up from a month goes to the year.
        {DateMonth, QDate(2024, 3, 3), QDate(2024, 3, 3), Qt::Key_Up, Qt::NoModifier, DateYear,
         at(QDate(2024, 1, 1)), at(QDate(2024, 12, 31), 23, 59, 59, 999), true},
    };
    for (const auto &c : cases) {
        // The bounds are handed over as given; a key that acts on them expands them to whole
        // units. Page Down turns January and February into April and May, and the later month,
        // May, remains. Page Up turns May and June into February and March and keeps February,
        // which has 29 days in 2024.
        grid->setSelection(at(c.start), at(c.end), c.type);
        // The log starts after setSelection(), so it holds what the key press emitted and nothing
        // from the setup.
        SignalLog log(*holder);
        key(grid, c.key, c.mods);
        QDateTime s, e;
        int type = 0;
        selectionOf(s, e, type);
        EXPECT_EQ(type, c.expType) << c.key;
        EXPECT_EQ(s, c.expStart) << c.key;
        EXPECT_EQ(e, c.expEnd) << c.key;
        const QStringList expected = c.emits ? QStringList{"editSelectionChanged", "selectionChanged"} : QStringList{};
        EXPECT_EQ(log.names, expected) << c.key;
    }
    // Escape clears; without a selection the keys do nothing.
    key(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->selectionType(), DateNone);
    // With no selection there is no unit to step by, so the keys must stay silent instead of
    // creating a selection.
    SignalLog log(*holder);
    key(grid, Qt::Key_PageDown);
    key(grid, Qt::Key_Up);
    EXPECT_TRUE(log.names.isEmpty());
}

TEST_F(TimeLineTest, IndicatorDragSnapsToThursdayInAWeekLayout)
{
    // Without a day row the indicator stands for a week and sits on its Thursday at noon.
    configure(ModeYearMonthWeek, 100); // week row, no day row
    grid->moveIndicator(at(QDate(2024, 1, 10)));
    grid->grab();
    const QRect head = grid->indicatorRect();
    // An invalid rectangle would make the press miss the head, and the drag below would test
    // something else.
    ASSERT_TRUE(head.isValid());
    SignalLog log(*holder);
    mouse(grid, QEvent::MouseButtonPress, head.center());
    // Saturday the 20th: snapped to Thursday the 18th at noon.
    mouse(grid, QEvent::MouseMove, QPoint(195, head.center().y()));
    EXPECT_EQ(grid->indicatorTime(), at(QDate(2024, 1, 18), 12));
    // x = 125 is day 12 of the view, January 13, in the week of the 8th to the 14th, whose
    // Thursday is the 11th.
    mouse(grid, QEvent::MouseMove, QPoint(125, head.center().y())); // Saturday 13th
    EXPECT_EQ(grid->indicatorTime(), at(QDate(2024, 1, 11), 12));
    mouse(grid, QEvent::MouseButtonRelease, QPoint(125, head.center().y()));
    // Each of the two moves changes the week and reports once; the release adds the edit signal
    // and the general one.
    EXPECT_EQ(log.names, (QStringList{"editIndicatorChanging", "editIndicatorChanging", "editIndicatorChanged", "indicatorChanged"}));

    // With a day row the indicator lands on the day itself.
    configure(ModeFree, 320);
    grid->moveIndicator(at(QDate(2024, 1, 3)));
    grid->grab();
    // configure() made a new grid, so the head's rectangle is asked for again after a paint.
    mouse(grid, QEvent::MouseButtonPress, grid->indicatorRect().center());
    mouse(grid, QEvent::MouseMove, QPoint(5 * 32 + 10, 5)); // Saturday 6th
    mouse(grid, QEvent::MouseButtonRelease, QPoint(5 * 32 + 10, 5));
    EXPECT_EQ(grid->indicatorTime(), at(QDate(2024, 1, 6), 12));
}

TEST_F(TimeLineTest, IndicatorIsKeptInsideAndPushedByTheView)
{
    configure(ModeFree, 320); // 25 days across 800 px
    // Kept 32 px inside: a day near the right edge scrolls the view.
    EXPECT_TRUE(grid->setIndicator(at(QDate(2024, 1, 25), 9), true));
    // (32 - 800) / 32 = -24 days, so January 25 at 09:00 puts the view start at January 1, 09:00.
    EXPECT_EQ(grid->viewStart(), at(QDate(2024, 1, 25), 9).addDays(int((32.0f - 800) / 32)));
    // The result tells whether the day changed; 09:00 and 20:00 of one day count as the same
    // indicator.
    EXPECT_FALSE(grid->setIndicator(at(QDate(2024, 1, 25), 20), true)); // same day
    struct Case {
        bool shown;
        int signalsExpected;
    } cases[] = {{true, 1}, {false, 0}};
    // Moving the view pushes a hidden indicator just the same, but no signal is sent for it.
    for (const Case &c : cases) {
        grid->setIndicatorVisible(c.shown);
        grid->setViewStart(at(kMonday));
        grid->setIndicator(at(QDate(2024, 1, 10)), false);
        // Attached after the indicator is placed, so it counts the push caused by the view and not
        // the setup.
        QSignalSpy spy(holder.get(), &TimeLine::indicatorChanged);
        grid->setViewStart(at(QDate(2024, 1, 20)));
        // January 10 lies left of a view starting on the 20th, so the indicator moves to noon of
        // the day after the view start.
        EXPECT_EQ(grid->indicatorTime(), at(QDate(2024, 1, 21), 12));
        EXPECT_EQ(spy.count(), c.signalsExpected);
        // Beyond the right edge minus two days.
        grid->setViewStart(at(QDate(2023, 12, 1)));
        // The view shows 25 days and so ends on December 26; two days before that is December 24.
        EXPECT_EQ(grid->indicatorTime(), at(QDate(2023, 12, 24), 12));
    }
}

TEST_F(TimeLineTest, CtrlWheelZoomsOnlyInModeFree)
{
    // One notch changes the free mode by 1 px per day; a positive delta makes days narrower and a
    // negative one wider. Three notches take 32 to 29, and five from 2 stop at 1. The fixed modes
    // keep their width.
    struct Case {
        int mode;
        int startZoom;
        int delta;
        int notches;
        float expected;
    } cases[] = {
        {ModeFree, 320, -120, 3, 32.0f}, // stops at the maximum
        {ModeFree, 320, 120, 3, 29.0f},
        {ModeFree, 20, 120, 5, 1.0f},    // stops at the minimum
        {ModeFree, 100, -30, 1, 11.0f},  // a small delta counts as a notch
        {ModeYearMonthDay, 16, 120, 3, 16.0f},
        {ModeYearMonthWeek, 40, 120, 3, 4.0f},
    };
    for (const Case &c : cases) {
        configure(c.mode, c.startZoom);
        for (int i = 0; i < c.notches; ++i)
            wheel(grid, QPoint(400, 30), c.delta, Qt::ControlModifier);
        EXPECT_FLOAT_EQ(grid->pixelsPerDay(), c.expected) << c.mode << " " << c.startZoom;
    }
    // The time under the pointer stays in place while zooming.
    configure(ModeFree, 320);
    // Zooming has to shift the view start to hold this time at x = 400; the check allows 60
    // seconds for rounding.
    const QDateTime before = grid->timeAt(QPoint(400, 30));
    wheel(grid, QPoint(400, 30), 120, Qt::ControlModifier);
    EXPECT_LE(std::abs(grid->timeAt(QPoint(400, 30)).secsTo(before)), 60);
    // A plain wheel scrolls by whole days.
    configure(ModeFree, 320);
    // One notch away from the user goes three days back.
    wheel(grid, QPoint(400, 30), 120, Qt::NoModifier);
    EXPECT_EQ(grid->viewStart(), at(kMonday).addDays(-3));
}

TEST_F(TimeLineTest, HeldButtonRepeatsFromATimer)
{
    configure(ModeFree, 320);
    TimeLineButton *left = holder->leftButton();
    mouse(left, QEvent::MouseButtonPress, QPoint(5, 30));
    // The press itself scrolls three days at once; the repeat comes on top of that.
    EXPECT_EQ(grid->viewStart(), at(kMonday).addDays(-3));
    grid->grab(); // a paint in the held mode arms the repeat
    EXPECT_TRUE(grid->autoRepeatPending());
    // Called directly to take one repeat step without waiting for the timer, which gives six days
    // in total.
    EXPECT_TRUE(grid->autoRepeat());
    EXPECT_EQ(grid->viewStart(), at(kMonday).addDays(-6));
    mouse(left, QEvent::MouseButtonRelease, QPoint(5, 30));
    EXPECT_FALSE(grid->autoRepeatPending());
    EXPECT_EQ(grid->dragMode(), 0);
    // After the release the drag mode is 0 and a late call must do nothing, so the view cannot go
    // on scrolling.
    EXPECT_FALSE(grid->autoRepeat());
    // The repeat fires by itself; generous bound, no timing asserted.
    TimeLineButton *right = holder->rightButton();
    mouse(right, QEvent::MouseButtonPress, QPoint(5, 30));
    // Read after the immediate step of the press, so the wait below can end only through a repeat.
    const QDateTime afterPress = grid->viewStart();
    grid->grab();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->viewStart() > afterPress; }, 10000));
    mouse(right, QEvent::MouseButtonRelease, QPoint(5, 30));
}

TEST_F(TimeLineTest, MarksAreNormalisedAndUnique)
{
    // A mark is stored under the start of its unit: January 17 and January 3 both become January
    // 1, so the second is a duplicate and is refused.
    EXPECT_TRUE(grid->addMark(QDate(2024, 1, 17), DateMonth));
    EXPECT_FALSE(grid->addMark(QDate(2024, 1, 3), DateMonth));
    EXPECT_TRUE(grid->hasMark(QDate(2024, 1, 31), DateMonth));
    // The unit is part of the mark, so the same date can be marked again as a week.
    EXPECT_TRUE(grid->addMark(QDate(2024, 1, 17), DateWeek));
    EXPECT_TRUE(grid->hasMark(QDate(2024, 1, 15), DateWeek));
    // January 20 falls in the week of Monday the 15th and removes the mark set through the 17th;
    // the second attempt finds nothing left.
    EXPECT_TRUE(grid->removeMark(QDate(2024, 1, 20), DateWeek));
    EXPECT_FALSE(grid->removeMark(QDate(2024, 1, 20), DateWeek));
}

TEST_F(TimeLineTest, LocateSelectsTheUnitOfTheDate)
{
    struct Case {
        int mode;
        TimeLineDateType expType;
        QDateTime editStart, editEnd;
    } cases[] = {
        {ModeYearMonthWeek, DateWeek, at(QDate(2024, 3, 4)), at(QDate(2024, 3, 10), 23, 59, 59, 999)},
        {ModeYearMonthDay, DateDay, at(QDate(2024, 3, 6)), at(QDate(2024, 3, 6))},
    };
    for (const Case &c : cases) {
        configure(c.mode, c.mode == ModeYearMonthDay ? 16 : 40);
        grid->clearSelection();
        SignalLog log(*holder);
        QSignalSpy edit(holder.get(), &TimeLine::editSelectionChanged);
        // March 6, 2024 is a Wednesday, so the week mode selects from Monday the 4th. Here
        // selectionChanged comes before editSelectionChanged, the reverse of the order after mouse
        // and key input.
        grid->locate(QDate(2024, 3, 6));
        // The moved view may push the indicator as well.
        EXPECT_EQ(log.names.filter(QStringLiteral("selection"), Qt::CaseInsensitive), (QStringList{"selectionChanged", "editSelectionChanged"}));
        ASSERT_EQ(edit.count(), 1);
        EXPECT_EQ(edit[0][0].toDateTime(), c.editStart);
        EXPECT_EQ(edit[0][1].toDateTime(), c.editEnd);
        EXPECT_EQ(grid->selectionType(), c.expType);
        // The date is brought to the middle of the 800 px grid: 400 / 4 = 100 days to its left in
        // the week mode, 400 / 16 = 25 in the day mode.
        EXPECT_EQ(grid->viewStart().date(), QDate(2024, 3, 6).addDays(-int(400 / grid->pixelsPerDay())));
    }
}

TEST_F(TimeLineTest, LocateActionRunsTheDialog)
{
    configure(ModeYearMonthWeek, 40);
    QSignalSpy edit(holder.get(), &TimeLine::editSelectionChanged);
    // Queued before the action is triggered, because trigger() does not return until the modal
    // dialog is closed; the timer fires inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TimeLineDialog *>(QApplication::activeModalWidget());
        // Inside the lambda an ASSERT leaves the lambda alone, not the test.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("定位时间"));
        dialog->dateEdit()->setDate(QDate(2024, 7, 17));
        dialog->accept();
    });
    holder->locateAction()->trigger();
    ASSERT_EQ(edit.count(), 1);
    // July 17 is a Wednesday; in the week layout the selection starts on Monday the 15th.
    EXPECT_EQ(edit[0][0].toDateTime(), at(QDate(2024, 7, 15)));
    // Cancel changes nothing.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    holder->locateAction()->trigger();
    // The count still stands at 1 from the accepted dialog, so closing it without accepting
    // located nothing.
    EXPECT_EQ(edit.count(), 1);
}

TEST_F(TimeLineTest, ContextMenuActionsAndColours)
{
    QSignalSpy scheme(holder.get(), &TimeLine::sigLocateSimScheme);
    QSignalSpy schedule(holder.get(), &TimeLine::signalUpdataProjectTime);
    const QList<QAction *> actions = holder->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("按模拟方案选择"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("按进度选择"));
    // The schedule entry is hidden from the menu, yet its action still emits its signal when
    // triggered below.
    EXPECT_FALSE(actions[1]->isVisible());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("定位时间"));
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(scheme.count(), 1);
    EXPECT_EQ(schedule.count(), 1);

    QColor table[TimeLine::kColorCount];
    TimeLine::defaultColors(table);
    const QColor *read = holder->colors();
    for (int i = 0; i < TimeLine::kColorCount; ++i)
        EXPECT_EQ(read[i], table[i]) << i;
    // Two entries of the default table are changed and the whole table is handed over, since
    // setColors() takes the complete set.
    table[2] = QColor(10, 200, 10, 255);
    table[10] = QColor(1, 2, 3, 255);
    holder->setColors(table);
    EXPECT_EQ(holder->colors()[2], QColor(10, 200, 10, 255));
    EXPECT_EQ(holder->colors()[10], QColor(1, 2, 3, 255));
}

// Blend of a brush over the scale background.
QColor over(const QColor &top, const QColor &bottom)
{
    // Weights the top colour by its alpha and the bottom by the rest: a channel of 200 at alpha
    // 0.5 over 100 gives 150.
    const double a = top.alphaF();
    return QColor(int(top.red() * a + bottom.red() * (1 - a)), int(top.green() * a + bottom.green() * (1 - a)),
                  int(top.blue() * a + bottom.blue() * (1 - a)));
}

bool near(const QColor &a, const QColor &b, int tol = 12)
{
    // Compares red, green and blue one by one and leaves alpha out; the tolerance absorbs rounding
    // in the blend and in painting.
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol && std::abs(a.blue() - b.blue()) <= tol;
}

TEST_F(TimeLineTest, ScreenshotsShowSelectionAndIndicator)
{
    struct Case {
        int mode;
        int zoom;
        TimeLineDateType type;
        const char *file;
    } cases[] = {
        {ModeFree, 320, DateDay, "sim4d-timeline-mode0.png"},
        {ModeYearMonthDay, 16, DateDay, "sim4d-timeline-mode1.png"},
        {ModeYearMonthWeek, 40, DateWeek, "sim4d-timeline-mode2.png"},
    };
    QColor table[TimeLine::kColorCount];
    // The expected pixel colours are taken from the default table, which a new time line uses.
    TimeLine::defaultColors(table);
    for (const Case &c : cases) {
        configure(c.mode, c.zoom);
        grid->setSelection(at(QDate(2024, 1, 8)), at(QDate(2024, 1, 16)), c.type);
        grid->moveIndicator(at(QDate(2024, 1, 11)));
        grid->setVernier(at(QDate(2024, 1, 2)), at(QDate(2024, 1, 5)));
        const QImage image = holder->grab().toImage();
        EXPECT_TRUE(image.save(testsupport::artifactPath(QLatin1String(c.file))));
        // A second grab of the grid alone, so pixel coordinates start at the grid's corner and not
        // at that of the whole strip with its buttons.
        const QImage g = grid->grab().toImage();
        int row = -1;
        for (int i = 0; i < 4; ++i)
            if (grid->paintedRowType(i) == c.type)
                row = i;
        ASSERT_GE(row, 0) << c.file;
        const int top = grid->bandHeight() + row * grid->rowHeight();
        // Inside the selection, clear of labels and separators.
        const int xSel = grid->positionOf(at(QDate(2024, 1, 8))) - int(grid->pixelsPerDay() / 2) + 2;
        EXPECT_TRUE(near(g.pixelColor(xSel, top + 2), over(table[2], table[0]))) << c.file;
        // Outside it, the background.
        const int xOut = grid->positionOf(at(QDate(2024, 1, 25)));
        EXPECT_TRUE(near(g.pixelColor(xOut, top + 2), table[0], 20)) << c.file;
        // The indicator line under its head.
        const int xi = grid->positionOf(grid->indicatorTime());
        // The line is thin and may blend with its surroundings, so the tolerance is much wider
        // than for the filled areas.
        EXPECT_TRUE(near(g.pixelColor(xi, g.height() - 12), table[6], 60)) << c.file;
    }
}

TEST_F(TimeLineTest, DialogScreenshot)
{
    // The dialog is a local with the time line as parent, so it is destroyed first and removes
    // itself from its parent.
    TimeLineDialog dialog(holder.get(), QDate(2024, 3, 6));
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(250, 150));
    EXPECT_EQ(dialog.date(), QDate(2024, 3, 6));
    EXPECT_EQ(dialog.dateEdit()->size(), QSize(200, 26));
    EXPECT_TRUE(dialog.dateEdit()->calendarPopup());
    EXPECT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-timeline-dialog.png"))));
}

} // namespace
