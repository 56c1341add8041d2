// The time-line grid of a 4D simulation: its scale, marks, selection,
// painting and mouse and key handling. About 1000 lines: the painting and
// the input handling share the grid's geometry and selection state.
#include "TimeLineGrid.h"

#include "TimeLine.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QTime kNoon(12, 0, 0, 0);

QDateTime atMidnight(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

// A day's last millisecond.
QDateTime dayEnd(const QDate &d)
{
    return QDateTime(d, QTime(23, 59, 59, 999));
}

} // namespace

TimeLineGrid::TimeLineGrid(TimeLine *parent)
    : QWidget(parent),
      m_line(parent),
      m_font(QStringLiteral("SimSun"), 9)
{
    m_font.setPixelSize(12);
    m_markFont = m_font;
    m_markFont.setBold(true);
    m_markFont.setUnderline(true);
    // Without tracking, moves with no button pressed would not arrive and the hover highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumWidth(3 * 32);
    updateFixedHeight();
    // One shot per step: paintEvent() starts the timer again once the step is painted, so steps
    // cannot outrun painting.
    m_repeat.setSingleShot(true);
    m_repeat.setInterval(m_repeatInterval);
    connect(&m_repeat, &QTimer::timeout, this, [this] { autoRepeat(); });
    const QDateTime now = QDateTime::currentDateTime();
    setViewStart(now);
    m_vernierStart = now;
    m_vernierEnd = now.addDays(7);
}

// Gives the first day of the unit holding d, so two dates in the same unit compare equal. Julian
// day 0 was a Monday, so cutting the number to a multiple of 7 gives the week's Monday: Thursday
// 2024-01-04 is 2460314, which becomes 2460311, Monday 2024-01-01. A type outside the four gives a
// null date.
QDate TimeLineGrid::normalize(const QDate &d, TimeLineDateType type)
{
    switch (type) {
    case DateYear:
        return QDate(d.year(), 1, 1);
    case DateMonth:
        return QDate(d.year(), d.month(), 1);
    case DateWeek:
        return QDate::fromJulianDay(d.toJulianDay() / 7 * 7);
    case DateDay:
        return d;
    default:
        return QDate();
    }
}

// Orders the two times in place, then widens them to whole units with both ends included. As
// weeks, 2024-01-10 and 2024-01-03 become 2024-01-01 00:00 to 2024-01-14 23:59:59.999. Days keep
// their times and are just ordered.
void TimeLineGrid::selectionRange(QDateTime &start, QDateTime &end, int type)
{
    if (start > end)
        std::swap(start, end);
    const QDate s = start.date();
    const QDate e = end.date();
    switch (type) {
    case DateYear:
        start = atMidnight(QDate(s.year(), 1, 1));
        end = dayEnd(QDate(e.year(), 12, 31));
        break;
    case DateMonth:
        start = atMidnight(QDate(s.year(), s.month(), 1));
        end = dayEnd(QDate(e.year(), e.month(), e.daysInMonth()));
        break;
    case DateWeek:
        start = atMidnight(normalize(s, DateWeek));
        end = atMidnight(normalize(e, DateWeek).addDays(7)).addMSecs(-1);
        break;
    default:
        break;
    }
}

QDateTime TimeLineGrid::addUnits(const QDateTime &t, int type, int n)
{
    switch (type) {
    case DateYear:
        return t.addYears(n);
    case DateMonth:
        // Qt shortens the day where the target month is too short: 31 January plus one month is
        // the last day of February.
        return t.addMonths(n);
    case DateWeek:
        return t.addDays(7 * qint64(n));
    case DateDay:
        return t.addDays(n);
    default:
        return t;
    }
}

// The two zooms are remembered separately, so a change of mode brings back the scale last set
// there. The flags feed rowTypes(): the day mode drops the week row, any other mode drops the day
// row, and both force the year row.
void TimeLineGrid::setMode(int mode)
{
    m_mode = mode;
    if (mode == ModeYearMonthDay) {
        m_ppd = m_ppd1;
        m_forceYearHideWeek = true;
        m_forceYearHideDay = false;
    } else {
        m_ppd = m_ppd2;
        m_forceYearHideWeek = false;
        m_forceYearHideDay = true;
    }
}

int TimeLineGrid::zoomValue() const
{
    if (m_mode == ModeYearMonthDay)
        return int(m_ppd1);
    return int(m_ppd2 * 10);
}

// A value is whole pixels per day in the day mode and tenths of a pixel otherwise, so 35 means 35
// or 3.5 pixels per day. zoomValue() is the reverse.
void TimeLineGrid::setZoomValue(int value)
{
    if (m_mode == ModeYearMonthDay) {
        m_ppd1 = float(value);
        m_ppd = m_ppd1;
    } else {
        m_ppd2 = float(value) / 10;
        m_ppd = m_ppd2;
    }
    update();
}

void TimeLineGrid::centerOn(const QDateTime &t)
{
    const int days = int((width() / 2) / m_ppd);
    setViewStart(atMidnight(t.date().addDays(-days)));
    update();
}

// Moves the view and keeps the indicator inside it, from the second day to two days before the
// end. With 700 pixels at 20 per day and a start on 1 January the end is 5 February, so the
// indicator stays between 2 January and 3 February. A repaint is requested here only if the
// indicator moves; callers ask for their own.
void TimeLineGrid::setViewStart(const QDateTime &t)
{
    m_viewStart = t;
    const QDate first = m_viewStart.date().addDays(1);
    if (m_indicator.date() < first) {
        // Passing false matters: with true, setIndicator() could scroll and overwrite the view
        // start just set.
        setIndicator(m_viewStart.addDays(1), false);
        if (m_indicatorShown)
            emit m_line->indicatorChanged(m_indicator);
    }
    const QDate e = m_viewStart.date().addDays(int(width() / m_ppd));
    if (m_indicator.date() > e.addDays(-2)) {
        setIndicator(atMidnight(e.addDays(-2)), false);
        if (m_indicatorShown)
            emit m_line->indicatorChanged(m_indicator);
    }
}

// Scrolls only if the day lies outside the view, and returns whether it did. On the left the day
// ends up one day in; on the right, 700 pixels at 20 per day give int(2 - 35) = -33, so it lands
// two days before the edge.
bool TimeLineGrid::ensureVisible(const QDateTime &t)
{
    const QDate d = t.date();
    const QDate left = m_viewStart.date();
    const QDate right = left.addDays(int(width() / m_ppd));
    if (d < left) {
        setViewStart(atMidnight(d).addDays(-1));
        return true;
    }
    if (d > right) {
        setViewStart(atMidnight(d).addDays(int(2.0f - width() / m_ppd)));
        return true;
    }
    return false;
}

// Maps a pixel to a time and, if asked, to the date type of its row. At 20 pixels per day x 50 is
// 2.5, so two days and 12 hours after the view start; an x left of the widget gives an earlier
// time. The row comes from m_rowTypes, so it matches what was last painted.
QDateTime TimeLineGrid::timeAt(const QPoint &p, int *rowType) const
{
    const float q = float(p.x()) / m_ppd;
    const float whole = std::trunc(q);
    const QDateTime t = m_viewStart.addDays(qint64(whole)).addSecs(qint64((q - whole) * 24 * 60 * 60));
    if (rowType) {
        // At most three rows are shown, so r at exactly 3.0 reads the fourth entry, which is 0.
        const float r = float(p.y() - m_band) / float(m_rowHeight);
        *rowType = (r > 3.0f || r < 0.0f) ? 0 : m_rowTypes[int(r)];
    }
    return t;
}

// Gives the x of the middle of t's day and ignores t's time of day. The view start's time does
// count: at 20 pixels per day and a start at 06:00, g is -5, so that same day is at -5 + 10 = 5
// and two days later is at 45.
int TimeLineGrid::positionOf(const QDateTime &t) const
{
    const QTime vt = m_viewStart.time();
    const double f = (vt.hour() * 3600 + vt.minute() * 60 + vt.second()) / 86400.0;
    const double g = -f * m_ppd;
    const qint64 days = t.date().toJulianDay() - m_viewStart.date().toJulianDay();
    return int(std::trunc(g + (double(days) + 0.5) * m_ppd));
}

// Returns whether the view scrolled, not whether the indicator moved; drags use this to decide on
// auto-scrolling. The same day again changes nothing and returns false.
bool TimeLineGrid::setIndicator(const QDateTime &t, bool keepInside)
{
    if (t.date().toJulianDay() == m_indicator.date().toJulianDay() && m_indicator.isValid())
        return false;
    m_indicator = QDateTime(t.date(), kNoon);
    bool scrolled = false;
    // Near an edge the view start is written directly, since setViewStart() could move the
    // indicator again and send a signal. With a margin of 60 at 20 pixels per day, the view starts
    // 3 days before t at the left edge; at the right edge of 700 pixels, 32 days before it.
    if (keepInside) {
        const int x = positionOf(m_indicator) + 1;
        if (x < m_keepInside) {
            m_viewStart = t.addDays(int(-float(m_keepInside) / m_ppd));
            scrolled = true;
        }
        if (x > width() - m_keepInside) {
            m_viewStart = t.addDays(int(float(m_keepInside - width()) / m_ppd));
            scrolled = true;
        }
    }
    update();
    return scrolled;
}

void TimeLineGrid::moveIndicator(const QDateTime &t)
{
    setIndicator(t, true);
    if (m_indicatorShown)
        emit m_line->indicatorChanged(m_indicator);
}

void TimeLineGrid::setIndicatorVisible(bool on)
{
    if (on == m_indicatorShown)
        return;
    m_indicatorShown = on;
    update();
}

void TimeLineGrid::setVernierVisible(bool on)
{
    if (on == m_vernierShown)
        return;
    m_vernierShown = on;
    // The band above and below the rows holds the vernier handles. It is set before the height is
    // fixed again.
    m_band = on ? 8 : 0;
    updateFixedHeight();
    update();
}

void TimeLineGrid::updateFixedHeight()
{
    setFixedHeight(fullHeight());
}

void TimeLineGrid::setVernier(const QDateTime &start, const QDateTime &end)
{
    m_vernierStart = start;
    // An end before the start is raised to the start, giving an empty range instead of a reversed
    // one.
    m_vernierEnd = std::max(start, end);
    update();
    emit m_line->vernierChanged(m_vernierStart, m_vernierEnd);
}

// m_marks stays sorted and without duplicates, which the binary searches here and in paintRow()
// rely on. Dates are normalized first, so 2024-01-03 and 2024-01-05 are the same week mark and the
// second add returns false.
bool TimeLineGrid::addMark(const QDate &d, TimeLineDateType type)
{
    const Mark m{normalize(d, type), int(type)};
    auto it = std::lower_bound(m_marks.begin(), m_marks.end(), m);
    if (it != m_marks.end() && *it == m)
        return false;
    m_marks.insert(it, m);
    update();
    return true;
}

bool TimeLineGrid::removeMark(const QDate &d, TimeLineDateType type)
{
    const Mark m{normalize(d, type), int(type)};
    auto it = std::lower_bound(m_marks.begin(), m_marks.end(), m);
    if (it == m_marks.end() || !(*it == m))
        return false;
    m_marks.erase(it);
    update();
    return true;
}

bool TimeLineGrid::hasMark(const QDate &d, TimeLineDateType type) const
{
    const Mark m{normalize(d, type), int(type)};
    return std::binary_search(m_marks.begin(), m_marks.end(), m);
}

// Sets one end of the selection and returns whether it moved to another unit; as weeks, going from
// 2024-01-03 to 2024-01-05 returns false. The type is shared by both ends, so a new type counts as
// a change at once. The other end must then be set too, since its month or week key still belongs
// to the old type.
bool TimeLineGrid::setSelectionBound(Bound &bound, const QDateTime &t, int type)
{
    bool changed = false;
    if (type != m_selType) {
        if (type == DateMonth)
            bound.monthKey = monthKey(t.date());
        else if (type == DateWeek)
            bound.weekKey = weekKey(t.date());
        m_selType = TimeLineDateType(type);
        changed = true;
    } else {
        switch (type) {
        case DateYear:
            changed = t.date().year() != bound.t.date().year();
            break;
        case DateMonth: {
            const qint64 k = monthKey(t.date());
            changed = k != bound.monthKey;
            bound.monthKey = k;
            break;
        }
        case DateWeek: {
            const qint64 k = weekKey(t.date());
            changed = k != bound.weekKey;
            bound.weekKey = k;
            break;
        }
        case DateDay:
            changed = t.date().toJulianDay() != bound.t.date().toJulianDay();
            break;
        default:
            break;
        }
    }
    // Stored even if the unit is the same, and last, because the comparisons above need the old
    // time.
    bound.t = t;
    return changed;
}

// The two ends are kept as they were set and may be in reverse order after a drag to the left.
// Ordering and widening happen on these copies, so a drag can cross its starting point and come
// back.
void TimeLineGrid::expandedSelection(QDateTime &start, QDateTime &end) const
{
    start = m_start.t;
    end = m_end.t;
    selectionRange(start, end, m_selType);
}

void TimeLineGrid::selection(QDateTime &start, QDateTime &end, int &type) const
{
    expandedSelection(start, end);
    type = m_selType;
}

void TimeLineGrid::emitSelection(bool edit)
{
    QDateTime s, e;
    expandedSelection(s, e);
    if (edit)
        emit m_line->editSelectionChanged(s, e, m_selType);
    emit m_line->selectionChanged(s, e, m_selType);
}

void TimeLineGrid::setSelection(const QDateTime &start, const QDateTime &end, TimeLineDateType type)
{
    // The start goes first: it switches the shared type, and the end is then compared under the
    // new one.
    setSelectionBound(m_start, start, type);
    setSelectionBound(m_end, end, type);
    update();
    emitSelection(false);
}

void TimeLineGrid::clearSelection()
{
    m_selType = DateNone;
    m_start = Bound();
    m_end = Bound();
    update();
    // With both ends reset, listeners receive invalid times and DateNone.
    emitSelection(false);
}

// Neither repaints nor sends a signal; both are left to the caller, as in setSelectionEnd().
bool TimeLineGrid::setSelectionStart(const QDateTime &t, TimeLineDateType type)
{
    return setSelectionBound(m_start, t, type);
}

bool TimeLineGrid::setSelectionEnd(const QDateTime &t)
{
    return setSelectionBound(m_end, t, m_selType);
}

// Centres the day and selects the unit around it. With no type chosen yet, the week mode picks the
// week and the day mode the day. Locating 2024-02-15 with the month type selects 1 to 29 February.
// Unlike in emitSelection(), the plain signal comes before the edit signal.
void TimeLineGrid::locate(const QDate &d)
{
    setViewStart(atMidnight(d.addDays(-int((width() / 2) / m_ppd))));
    update();
    int type = m_selType;
    if (type == DateNone)
        type = m_mode == ModeYearMonthWeek ? DateWeek : (m_mode == ModeYearMonthDay ? DateDay : DateNone);
    QDateTime rs = atMidnight(d), re = atMidnight(d);
    if (type == DateYear || type == DateMonth || type == DateWeek)
        selectionRange(rs, re, type);
    setSelectionBound(m_start, rs, type);
    setSelectionBound(m_end, re, type);
    update();
    QDateTime s, e;
    expandedSelection(s, e);
    emit m_line->selectionChanged(s, e, m_selType);
    emit m_line->editSelectionChanged(rs, re, m_selType);
}

// Lists the rows from coarse to fine, with 0 after the last. With neither flag set, a scale below
// m_rowThreshold gives year, month and week, and a scale at or above it month, week and day. The
// flags also keep it within three rows, which timeAt() and the vernier shading count on.
void TimeLineGrid::rowTypes(int types[4]) const
{
    int n = 0;
    std::fill(types, types + 4, 0);
    if (m_ppd < m_rowThreshold || m_forceYearHideWeek || m_forceYearHideDay)
        types[n++] = DateYear;
    types[n++] = DateMonth;
    if (!m_forceYearHideWeek)
        types[n++] = DateWeek;
    if (m_ppd >= m_rowThreshold && !m_forceYearHideDay && n < 4)
        types[n++] = DateDay;
}

int TimeLineGrid::rowCount() const
{
    int types[4];
    rowTypes(types);
    return int(std::count_if(types, types + 4, [](int t) { return t != 0; }));
}

void TimeLineGrid::setDragMode(int mode)
{
    m_dragMode = mode;
    // Stops a pending step at once. For the repeating modes the repaint below lets paintEvent()
    // start the timer.
    if (mode == DragIdle)
        m_repeat.stop();
    update();
}

// While weeks are shown without days, moves a time to the Thursday of its week, so the indicator
// stands mid-cell: Saturday 2024-01-06 gives Monday 2024-01-01 plus 3 days, 2024-01-04.
QDateTime TimeLineGrid::thursdaySnap(const QDateTime &t) const
{
    int types[4];
    rowTypes(types);
    const bool week = std::find(types, types + 4, int(DateWeek)) != types + 4;
    const bool day = std::find(types, types + 4, int(DateDay)) != types + 4;
    if (week && !day)
        return atMidnight(normalize(t.date(), DateWeek).addDays(3));
    return t;
}

// Compares the cell's unit with the units of both ends, which may be reversed after a drag to the
// left. Only the row of the selected type can match.
bool TimeLineGrid::cellSelected(int type, const QDate &d) const
{
    if (m_selType != type)
        return false;
    qint64 k, a, b;
    switch (type) {
    case DateYear:
        k = d.year();
        a = m_start.t.date().year();
        b = m_end.t.date().year();
        break;
    case DateMonth:
        k = monthKey(d);
        a = m_start.monthKey;
        b = m_end.monthKey;
        break;
    case DateWeek:
        k = weekKey(d);
        a = m_start.weekKey;
        b = m_end.weekKey;
        break;
    case DateDay:
        k = d.toJulianDay();
        a = m_start.t.date().toJulianDay();
        b = m_end.t.date().toJulianDay();
        break;
    default:
        return false;
    }
    if (a > b)
        std::swap(a, b);
    return a <= k && k <= b;
}

// Paints one row cell by cell until a cell reaches past the right edge. g is zero or negative: the
// part of the first day that lies left of the view. The first cell starts at the view's date
// rather than at its unit's start, so it may be shorter than a full unit.
void TimeLineGrid::paintRow(QPainter &p, int row, int type, int top, double g)
{
    const int w = width();
    const QDate view = m_viewStart.date();
    const bool yearShown = m_rowShown[0];
    QDate cell = view;
    int x0 = int(std::trunc(g));
    double carry = 0;
    const Mark probe{QDate(), type};
    auto markFrom = std::lower_bound(m_marks.begin(), m_marks.end(), probe);
    std::vector<int> &edges = m_cellEdges[row];
    QStringList &labels = m_labels[row];
    edges.clear();
    labels.clear();
    for (;;) {
        edges.push_back(x0);
        QDate next;
        switch (type) {
        case DateYear:
            next = QDate(cell.year() + 1, 1, 1);
            break;
        case DateMonth:
            next = QDate(cell.year(), cell.month(), 1).addMonths(1);
            break;
        case DateWeek:
            // A view that starts on a Wednesday (3) gets a first cell of 8 - 3 = 5 days, up to
            // Monday; later cells are full weeks.
            next = cell == view ? view.addDays(8 - view.dayOfWeek()) : cell.addDays(7);
            break;
        default:
            next = cell.addDays(1);
            break;
        }
        const qint64 n = cell.daysTo(next);
        int x1;
        if (type == DateDay) {
            x1 = x0 + int(m_ppd);
        } else {
            const double span = double(n) * m_ppd;
            x1 = x0 + int(std::trunc(span));
            if (type == DateWeek) {
                // The fractions cut off are collected and paid back as a pixel, or week cells
                // would drift away from the positions positionOf() gives. At 3.5 pixels per day a
                // full week is 24.5: the widths run 24, 24, 25, 24, 25, since a sum of exactly 1
                // stays below the limit.
                carry += span - std::trunc(span);
                if (carry >= 1.00001) {
                    x1 += 1;
                    carry -= std::trunc(carry);
                }
            }
        }
        // Cutting the cell to the widget centres the label in the visible part: a cell from -30 to
        // 70 is treated as 0 to 70.
        const int left = std::max(x0, 0);
        const QRect rect(left, top, std::min(x1, w) - left, m_rowHeight);
        const QDate unit = normalize(cell, TimeLineDateType(type));
        const Mark m{unit, type};
        // Cells come in rising date order, so the search goes on from the last position instead of
        // from the start.
        markFrom = std::lower_bound(markFrom, m_marks.end(), m);
        const bool marked = markFrom != m_marks.end() && *markFrom == m;
        bool active = marked;
        if (marked)
            p.fillRect(rect, m_markBrush);
        // Mark, selection and hover are painted over one another in this order, so a translucent
        // later brush lets the earlier ones show through.
        if (cellSelected(type, cell)) {
            p.fillRect(rect, m_selectedBrush);
            active = true;
        }
        if (m_hoverType == type && m_hoverTime.isValid() && normalize(m_hoverTime.date(), TimeLineDateType(type)) == unit) {
            p.fillRect(rect, m_hoverBrush);
            active = true;
        }
        p.setPen(active ? m_labelActivePen : m_labelPen);
        p.setFont(marked ? m_markFont : m_font);
        QString label;
        bool fitted = false;
        switch (type) {
        case DateYear:
            label = cell.toString(tr("yyyy"));
            fitted = true;
            break;
        case DateMonth:
            label = cell.toString(yearShown ? tr("MM") : tr("yyyy-MM"));
            fitted = true;
            break;
        case DateWeek:
            label = tr("%1").arg(cell.weekNumber(), 2, 10, QLatin1Char('0'));
            break;
        default:
            label = cell.toString(QStringLiteral("dd"));
            break;
        }
        if (fitted) {
            // Year and month labels are left out if they do not fit with 4 pixels to spare; week
            // and day labels are drawn in any case.
            if (rect.width() >= p.fontMetrics().horizontalAdvance(label) + 4) {
                p.drawText(rect, Qt::AlignCenter, label);
                labels.append(label);
            }
        } else {
            p.drawText(rect.translated(1, 0), Qt::AlignCenter, label);
            labels.append(label);
        }
        if (x0 > 0 || (type == DateDay && x0 >= 0)) {
            p.setPen(m_linePen);
            p.drawLine(x0, top, x0, top + m_rowHeight);
        }
        if (x1 > w)
            break;
        x0 = x1;
        cell = next;
    }
}

// Besides painting, this refreshes what the mouse code relies on: the row types for timeAt() and
// the rectangles of the indicator and the vernier handles for hit tests. A change of geometry
// therefore reaches the mouse handlers with the next repaint.
void TimeLineGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(0, 0, w - 1, h - 1, m_background);
    p.setFont(m_font);
    int types[4];
    rowTypes(types);
    std::fill(m_rowTypes, m_rowTypes + 4, 0);
    std::fill(m_rowShown, m_rowShown + 4, false);
    for (int i = 0; i < 4; ++i) {
        m_cellEdges[i].clear();
        m_labels[i].clear();
    }
    int rows = 0;
    for (int i = 0; i < 4 && types[i]; ++i) {
        m_rowTypes[i] = types[i];
        const int slot = types[i] == DateYear ? 0 : types[i] == DateMonth ? 1 : types[i] == DateWeek ? 2 : 3;
        m_rowShown[slot] = true;
        ++rows;
    }
    const QTime vt = m_viewStart.time();
    const double f = (vt.hour() * 3600 + vt.minute() * 60 + vt.second()) / 86400.0;
    // Same offset as in positionOf(): a view start at 12:00 with 20 pixels per day shifts the
    // first cell to -10.
    const double g = -f * m_ppd;
    for (int i = 0; i < rows; ++i)
        paintRow(p, i, m_rowTypes[i], m_band + i * m_rowHeight, g);
    p.setPen(m_linePen);
    for (int i = 0; i <= rows; ++i)
        p.drawLine(0, m_band + i * m_rowHeight, w, m_band + i * m_rowHeight);

    if (m_vernierShown && m_band > 0) {
        const int xs = positionOf(m_vernierStart);
        const int xe = positionOf(m_vernierEnd);
        p.fillRect(QRect(xs, m_band, xe - xs, 3 * m_rowHeight), m_shadeBrush);
        const int b = m_band;
        const int hw = m_handleWidth;
        const QPoint polys[4][4] = {
            {{xs, b}, {xs - hw, 2}, {xs - hw, 0}, {xs, 0}},
            {{xs, h - 1}, {xs - hw, h - 1}, {xs - hw, h - 2}, {xs, h - b}},
            {{xe, b + 1}, {xe + hw, 3}, {xe + hw, 0}, {xe, 0}},
            {{xe, h - 1}, {xe + hw, h - 1}, {xe + hw, h - 3}, {xe, h - b - 1}},
        };
        p.setPen(m_handlePen);
        p.setBrush(m_handleBrush);
        for (const auto &poly : polys)
            p.drawPolygon(poly, 4);
        // Without the reset, drawRect() for the indicator would fill its frame with the handle
        // brush.
        p.setBrush(Qt::NoBrush);
        // The grab areas are as high as the widget and lie outside the range, so they do not
        // overlap even if start and end fall on the same x.
        m_leftHandleRect = QRect(xs - hw, 0, hw, h);
        m_rightHandleRect = QRect(xe, 0, hw, h);
    } else {
        m_leftHandleRect = m_rightHandleRect = QRect();
    }

    if (m_indicatorShown) {
        const int x = positionOf(m_indicator);
        m_indicatorRect = QRect(x - 6, 0, 12, m_rowHeight - 2);
        p.fillRect(m_indicatorRect, m_indicatorBrush);
        p.setPen(m_indicatorPen);
        p.drawRect(m_indicatorRect);
        p.drawLine(x, m_rowHeight, x, h);
        const QPoint c = m_indicatorRect.center() + QPoint(1, 1);
        for (int dx : {-2, 0, 2})
            p.drawLine(c.x() + dx, c.y() - 3, c.x() + dx, c.y() + 3);
        p.setPen(m_gripShadowPen);
        for (int dx : {-1, 1, 3})
            p.drawLine(c.x() + dx, c.y() - 3, c.x() + dx, c.y() + 3);
    } else {
        m_indicatorRect = QRect();
    }

    // Held buttons and edge drags step again after the pause.
    const bool repeating = m_dragMode == DragScrollLeft || m_dragMode == DragScrollRight
                           || (m_dragMode == DragIndicator && m_indicatorAutoScroll)
                           || (m_dragMode == DragSelecting && m_selectionAutoScroll && !m_clickSetsIndicator)
                           || m_dragMode == DragVernierLeft || m_dragMode == DragVernierRight;
    // Closes the loop of timeout, autoRepeat(), update() and this line. A step that asks for no
    // repaint lets the loop rest until something else repaints.
    if (repeating && !m_repeat.isActive())
        m_repeat.start();
}

// Makes one step of the current drag and returns whether it changed something. The pointer may
// rest: m_lastMouse stays the same pixel, but after a scroll that pixel stands for another date,
// so the step can be repeated.
bool TimeLineGrid::autoRepeat()
{
    switch (m_dragMode) {
    case DragIndicator:
        if (m_indicatorAutoScroll && setIndicator(timeAt(m_lastMouse), true)) {
            emit m_line->editIndicatorChanging(m_indicator);
            update();
            return true;
        }
        return false;
    case DragSelecting:
        if (m_selectionAutoScroll && !m_clickSetsIndicator) {
            const QDateTime t = timeAt(m_lastMouse);
            if (setSelectionBound(m_end, t, m_selType)) {
                ensureVisible(t);
                QDateTime s, e;
                expandedSelection(s, e);
                emit m_line->editSelectionChanging(s, e, m_selType);
                update();
                return true;
            }
        }
        return false;
    case DragScrollLeft:
    case DragScrollRight: {
        const float sign = m_dragMode == DragScrollLeft ? -1.0f : 1.0f;
        // The number of days grows as the scale shrinks, so a step covers about 3 * m_maxPpd
        // pixels: with a maximum of 40 it is 3 days at 40 pixels per day and 12 days at 10.
        setViewStart(m_viewStart.addDays(int(sign * m_maxPpd / m_ppd * 3)));
        update();
        return true;
    }
    case DragVernierLeft:
    case DragVernierRight: {
        QDateTime &handle = m_dragMode == DragVernierLeft ? m_vernierStart : m_vernierEnd;
        // The handle steps only after it has left the view and the view has followed it.
        if (!ensureVisible(handle))
            return false;
        QDateTime t = timeAt(m_lastMouse);
        if (m_dragMode == DragVernierLeft)
            t = std::min(t, m_vernierEnd);
        else
            t = std::max(t, m_vernierStart);
        if (t != handle) {
            handle = t;
            update();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TimeLineGrid::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Snapshot for mouseReleaseEvent(), which after a plain click sends signals only if the
    // selection differs from it.
    expandedSelection(m_pressStart, m_pressEnd);
    m_pressType = m_selType;
    const QPoint pos = event->pos();
    if (event->button() == Qt::MiddleButton) {
        m_pressPos = pos;
        m_dragMode = DragPan;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if ((event->modifiers() & Qt::ShiftModifier) && m_selecting) {
        // The signal goes out with the press; moves have no effect in this mode and the release
        // just ends it.
        m_dragMode = DragExtend;
        int r = 0;
        const QDateTime t = timeAt(pos, &r);
        if ((r & m_selectableMask) && setSelectionBound(m_end, t, m_selType)) {
            update();
            if (m_selType != DateNone)
                emitSelection(true);
        }
        return;
    }
    // The indicator is tested before the handles and the cells, since it is painted over them.
    if (m_indicatorShown && m_indicatorRect.contains(pos)) {
        m_dragMode = DragIndicator;
        return;
    }
    if (m_vernierDraggable && m_vernierShown) {
        if (m_leftHandleRect.contains(pos)) {
            m_pressPos = pos;
            m_dragMode = DragVernierLeft;
            return;
        }
        if (m_rightHandleRect.contains(pos)) {
            m_pressPos = pos;
            m_dragMode = DragVernierRight;
            return;
        }
    }
    if (!m_selecting)
        return;
    if (m_clickSetsIndicator) {
        m_dragMode = DragPressed;
        return;
    }
    int r = 0;
    const QDateTime t = timeAt(pos, &r);
    const bool a = setSelectionBound(m_start, t, r);
    // Stored in two variables so that || cannot skip the second call. The first call sets the
    // type, which m_selType passes on here.
    const bool b = setSelectionBound(m_end, t, m_selType);
    if (a || b)
        update();
    m_dragMode = DragPressed;
}

void TimeLineGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    setFocus();
    const QPoint pos = event->pos();
    switch (m_dragMode) {
    case DragPan:
        // Moves by the distance since the last event, in seconds so that parts of a day count.
        // Dragging 30 pixels right at 20 per day is -1.5 days, so the view starts 36 hours
        // earlier.
        setViewStart(m_viewStart.addSecs(qint64(-(pos.x() - m_pressPos.x()) / m_ppd * 24 * 60 * 60)));
        m_pressPos = pos;
        m_hoverType = 0;
        update();
        break;
    case DragPressed:
    case DragSelecting:
        if (m_dragExtend) {
            const QDateTime t = timeAt(pos);
            m_hoverType = 0;
            if (!m_clickSetsIndicator && setSelectionBound(m_end, t, m_selType)) {
                update();
                // The press becomes a selection drag only when the pointer reaches another unit;
                // until then the release treats it as a click.
                m_dragMode = DragSelecting;
                QDateTime s, e;
                expandedSelection(s, e);
                emit m_line->editSelectionChanging(s, e, m_selType);
            }
            if (pos.x() >= 0 && pos.x() <= width()) {
                m_selectionAutoScroll = false;
            } else {
                // Past the edge, the repaint starts the repeat timer, which goes on extending the
                // selection while the pointer rests outside.
                ensureVisible(t);
                update();
                m_lastMouse = pos;
                m_selectionAutoScroll = true;
            }
        }
        break;
    case DragIndicator: {
        const QDateTime t = thursdaySnap(timeAt(pos));
        // True means the view had to scroll, so the pointer is near an edge and auto-scrolling may
        // go on from there.
        if (setIndicator(t, true)) {
            m_indicatorAutoScroll = true;
            m_lastMouse = pos;
        } else {
            m_indicatorAutoScroll = false;
        }
        emit m_line->editIndicatorChanging(m_indicator);
        update();
        break;
    }
    case DragVernierLeft: {
        const QDateTime t = timeAt(pos);
        m_vernierStart = atMidnight(QDate::fromJulianDay(std::min(t.date().toJulianDay(), m_vernierEnd.date().toJulianDay())));
        m_lastMouse = pos;
        update();
        break;
    }
    case DragVernierRight: {
        const QDateTime t = timeAt(pos);
        m_vernierEnd = atMidnight(QDate::fromJulianDay(std::max(t.date().toJulianDay(), m_vernierStart.date().toJulianDay())));
        m_lastMouse = pos;
        update();
        break;
    }
    case DragIdle:
        if (m_indicatorShown && m_indicatorRect.contains(pos)) {
            m_hoverType = HoverIndicator;
        } else if (m_vernierShown && m_leftHandleRect.contains(pos)) {
            m_hoverType = HoverVernierLeft;
        } else if (m_vernierShown && m_rightHandleRect.contains(pos)) {
            m_hoverType = HoverVernierRight;
        } else {
            int r = 0;
            m_hoverTime = timeAt(pos, &r);
            if (r & m_selectableMask)
                m_hoverType = r;
        }
        update();
        break;
    default:
        break;
    }
}

void TimeLineGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    switch (m_dragMode) {
    case DragPressed:
        if (m_clickSetsIndicator) {
            setIndicator(thursdaySnap(timeAt(event->pos())), true);
            emit m_line->editIndicatorChanged(m_indicator);
            emit m_line->indicatorChanged(m_indicator);
        } else {
            QDateTime s, e;
            expandedSelection(s, e);
            if (s.date() != m_pressStart.date() || e.date() != m_pressEnd.date() || int(m_selType) != m_pressType)
                emitSelection(true);
        }
        break;
    case DragSelecting:
        if (!m_clickSetsIndicator)
            emitSelection(true);
        break;
    case DragIndicator:
        emit m_line->editIndicatorChanged(m_indicator);
        emit m_line->indicatorChanged(m_indicator);
        break;
    case DragVernierLeft:
    case DragVernierRight:
        emit m_line->editVernierChanged(m_vernierStart, m_vernierEnd);
        break;
    default:
        break;
    }
    // Reached for the release of any button, so the drag ends here in each mode and a pending step
    // is dropped.
    m_dragMode = DragIdle;
    m_selectionAutoScroll = m_indicatorAutoScroll = false;
    m_repeat.stop();
}

void TimeLineGrid::keyPressEvent(QKeyEvent *event)
{
    if (!m_interactive) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (key == Qt::Key_Escape) {
        clearSelection();
    } else if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Right)
               && m_selType != DateNone) {
        const int size = (key == Qt::Key_PageUp || key == Qt::Key_PageDown) ? 3 : 1;
        const bool back = key == Qt::Key_PageUp || key == Qt::Key_Left;
        const int step = back ? -size : size;
        const QDateTime ns = addUnits(m_start.t, m_selType, step);
        const QDateTime ne = addUnits(m_end.t, m_selType, step);
        if (shift && m_dragExtend) {
            setSelectionBound(m_end, ne, m_selType);
            ensureVisible(ne);
        } else {
            // Without Shift the selection shrinks to one unit beyond the side it moves to: for 5
            // to 8 March, Right takes the later of 6 and 9 and selects 9 March, while Left selects
            // 4 March.
            const QDateTime target = back ? std::min(ns, ne) : std::max(ns, ne);
            setSelectionBound(m_start, target, m_selType);
            setSelectionBound(m_end, target, m_selType);
            ensureVisible(target);
        }
        update();
        emitSelection(true);
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_selType != DateNone && !shift) {
        int types[4];
        rowTypes(types);
        auto available = [&](int t) {
            return (t & m_selectableMask) && std::find(types, types + 4, t) != types + 4;
        };
        // Up looks towards years and Down towards days, skipping types that are hidden or not
        // selectable: with no week row, Up from day gives month.
        const int coarse[] = {DateDay, DateWeek, DateMonth, DateYear};
        int pos = int(std::find(coarse, coarse + 4, int(m_selType)) - coarse);
        int next = m_selType;
        if (key == Qt::Key_Up) {
            for (int i = pos + 1; i < 4; ++i)
                if (available(coarse[i])) {
                    next = coarse[i];
                    break;
                }
        } else {
            for (int i = pos - 1; i >= 0; --i)
                if (available(coarse[i])) {
                    next = coarse[i];
                    break;
                }
        }
        if (next != m_selType) {
            const QDateTime end = m_end.t;
            setSelectionBound(m_start, end, next);
            setSelectionBound(m_end, end, next);
            ensureVisible(end);
            update();
            emitSelection(true);
        }
    }
    // The base class ignores the event, so the parent widget sees the key too, even if it was used
    // here.
    QWidget::keyPressEvent(event);
}

void TimeLineGrid::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive) {
        QWidget::wheelEvent(event);
        return;
    }
    int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    if (std::abs(delta) < 120)
        delta = delta > 0 ? 120 : -120;
    // Only the sign counts, so an event is one step whatever its size. Turning up goes to earlier
    // dates, or with Ctrl to a smaller scale.
    const int d = delta > 0 ? -1 : 1;
    if (!(event->modifiers() & Qt::ControlModifier)) {
        setViewStart(m_viewStart.addDays(int(float(d) * m_maxPpd / m_ppd * 3)));
        update();
        return;
    }
    if (m_mode != ModeFree)
        return;
    const QPoint pos = event->position().toPoint();
    const QDateTime t = timeAt(pos);
    const float old = m_ppd;
    m_ppd = std::max(m_minPpd, std::min(m_maxPpd, m_ppd + float(d)));
    // Keeps the time under the pointer in place: t was read at the old scale, and x 200 at a new
    // 21 pixels per day puts the view start about 9.5 days before it.
    if (m_ppd != old)
        setViewStart(t.addSecs(-qint64(float(pos.x()) / m_ppd * 24 * 60 * 60)));
    update();
}

// Indexes 9 to 14 are skipped because they belong to the scroll buttons; colors() leaves the same
// entries untouched, and TimeLine fills them from a button.
void TimeLineGrid::setColors(const QColor *c)
{
    m_background = QBrush(c[0]);
    m_hoverBrush = QBrush(c[1]);
    m_selectedBrush = QBrush(c[2]);
    m_linePen = QPen(c[3]);
    m_labelPen = QPen(c[4]);
    m_labelActivePen = QPen(c[5]);
    m_indicatorPen = QPen(c[6]);
    m_gripShadowPen = QPen(c[7]);
    m_indicatorBrush = QBrush(c[8]);
    m_handlePen = QPen(c[15]);
    m_handleBrush = QBrush(c[16]);
    m_shadeBrush = QBrush(c[17]);
    m_markBrush = QBrush(c[18]);
    update();
}

void TimeLineGrid::colors(QColor *c) const
{
    c[0] = m_background.color();
    c[1] = m_hoverBrush.color();
    c[2] = m_selectedBrush.color();
    c[3] = m_linePen.color();
    c[4] = m_labelPen.color();
    c[5] = m_labelActivePen.color();
    c[6] = m_indicatorPen.color();
    c[7] = m_gripShadowPen.color();
    c[8] = m_indicatorBrush.color();
    c[15] = m_handlePen.color();
    c[16] = m_handleBrush.color();
    c[17] = m_shadeBrush.color();
    c[18] = m_markBrush.color();
}
