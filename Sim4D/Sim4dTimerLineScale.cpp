/*
 * Maps between time and date through known points and straight lines between them, and reports
 * indicator drags on the ruler. The points are kept in two maps, one per direction, that have to
 * change together; m_start and m_end stand in where there is no point on one side. setRange must
 * come before addPoint, which refuses points without a valid range. The mouse handlers do not
 * write m_indicator themselves, they send the time to whoever listens.
 */
#include "Sim4dTimerLineScale.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

Sim4dTimerLineScale::Sim4dTimerLineScale(QWidget *parent) : TimeRuler(10, parent) {}

void Sim4dTimerLineScale::setRange(uint64_t endTime, const QDate &startDate, const QDate &endDate)
{
    m_start = Point{0, startDate};
    m_end = Point{endTime, endDate};
    auto it = m_dateToTime.find(endDate);
    if (it != m_dateToTime.end()) {
        // The old time may by now belong to another date; its entry is erased only while it still
        // names this one.
        auto old = m_timeToDate.find(it->second);
        if (old != m_timeToDate.end() && old->second == endDate)
            m_timeToDate.erase(old);
        it->second = endTime;
        m_timeToDate[endTime] = endDate;
    }
    update();
}

void Sim4dTimerLineScale::clear()
{
    m_indicator = 0;
    m_start = Point();
    m_end = Point();
    m_dateToTime.clear();
    m_timeToDate.clear();
}

// On an exact hit both results are that point, which timeToDate recognizes by their equal times.
void Sim4dTimerLineScale::bracketTime(uint64_t time, Point &previous, Point &next) const
{
    if (m_timeToDate.empty()) {
        previous = m_start;
        next = m_end;
        return;
    }
    auto exact = m_timeToDate.find(time);
    if (exact != m_timeToDate.end()) {
        previous = next = Point{exact->first, exact->second};
        return;
    }
    auto after = m_timeToDate.upper_bound(time);
    if (after == m_timeToDate.end()) {
        next = m_end;
        auto last = std::prev(after);
        previous = Point{last->first, last->second};
        return;
    }
    next = Point{after->first, after->second};
    if (after == m_timeToDate.begin()) {
        previous = m_start;
    } else {
        auto before = std::prev(after);
        previous = Point{before->first, before->second};
    }
}

// The neighbours are strict: with points on days 1, 5 and 9, day 5 gives 1 and 9, and itself
// through exact, which may be null if not wanted.
void Sim4dTimerLineScale::bracketDate(const QDate &date, Point *exact, Point &previous, Point &next) const
{
    previous = m_start;
    next = m_end;
    if (m_dateToTime.empty())
        return;
    auto at = m_dateToTime.find(date);
    if (exact && at != m_dateToTime.end())
        *exact = Point{at->second, at->first};
    auto lower = m_dateToTime.lower_bound(date);
    if (lower != m_dateToTime.begin()) {
        auto before = std::prev(lower);
        previous = Point{before->second, before->first};
    }
    auto after = m_dateToTime.upper_bound(date);
    if (after != m_dateToTime.end())
        next = Point{after->second, after->first};
}

QDate Sim4dTimerLineScale::timeToDate(uint64_t time) const
{
    Point p, n;
    bracketTime(time, p, n);
    if (p.time < n.time) {
        // Subtracts as double, since the unsigned times could wrap. For 10 days over 5000 ms, 1300
        // ms is 2.6 and rounds to day 3.
        const double f = double(p.date.daysTo(n.date)) * (double(time) - double(p.time)) / double(n.time - p.time);
        return p.date.addDays(qint64(std::round(f)));
    }
    if (p.time == n.time)
        return p.date;
    return QDate();
}

bool Sim4dTimerLineScale::dateToTime(const QDate &date, uint64_t &time) const
{
    // Nothing maps before the start, nor without a range.
    if (!date.isValid() || !m_start.date.isValid() || date < m_start.date)
        return false;
    Point e, p, n;
    bracketDate(date, &e, p, n);
    if (e.date.isValid() && e.date == date) {
        time = e.time;
    } else if (p.date < n.date) {
        const int64_t span = int64_t(n.time) - int64_t(p.time);
        // Whole milliseconds, cut off: 3 of 10 days over 5000 ms gives 1500.
        time = uint64_t(int64_t(p.date.daysTo(date)) * span / int64_t(p.date.daysTo(n.date)) + int64_t(p.time));
    } else {
        // Reached, for example, by a date past the end when the end is itself a point: both
        // neighbours are then the end, and its time is returned.
        time = p.time;
    }
    return true;
}

bool Sim4dTimerLineScale::addPoint(uint64_t time, const QDate &date)
{
    auto at = m_dateToTime.find(date);
    // A known date keeps its stored time; the result tells whether both fall into the same 100 ms
    // step. 1234 and 1299 do, 1299 and 1300 do not.
    if (at != m_dateToTime.end())
        return at->second / 100 == time / 100;
    Point p, n;
    bracketDate(date, nullptr, p, n);
    if (!p.date.isValid() || !n.date.isValid())
        return false;
    const bool onEnd = (p.time == time && p.date == date) || (n.time == time && n.date == date);
    // Time and date must both lie strictly between the neighbours, so that a later date also has a
    // later time.
    const bool inside = p.time < time && time < n.time && p.date < date && date < n.date;
    if (!onEnd && !inside)
        return false;
    m_dateToTime[date] = time;
    m_timeToDate[time] = date;
    return true;
}

void Sim4dTimerLineScale::removeDate(const QDate &date)
{
    auto at = m_dateToTime.find(date);
    if (at == m_dateToTime.end())
        return;
    auto t = m_timeToDate.find(at->second);
    if (t != m_timeToDate.end() && t->second == date)
        m_timeToDate.erase(t);
    m_dateToTime.erase(at);
}

QPen Sim4dTimerLineScale::tickPen(uint64_t time) const
{
    // An exact comparison: the end is marked only if a tick falls right on it.
    if (time == m_start.time || time == m_end.time)
        return QPen(Qt::red, 4);
    return TimeRuler::tickPen(time);
}

void Sim4dTimerLineScale::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int xi = indicatorX();
    // A grab zone of 15 px around the indicator, 93 to 107 for x 100. Pressing there starts a drag
    // without a signal, so the indicator does not jump; elsewhere the press reports its time at
    // once.
    if (QRect(xi - 7, 0, 15, height() + 8).contains(event->pos())) {
        m_dragging = true;
        update();
        return;
    }
    const uint64_t t = timeAt(event->pos().x());
    if (t >= m_start.time) {
        m_dragging = true;
        emit IndicatorMoved(size_t(t));
    }
}

void Sim4dTimerLineScale::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const uint64_t t = timeAt(event->pos().x());
    if (t >= m_start.time)
        emit IndicatorMoved(size_t(t));
}

void Sim4dTimerLineScale::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const uint64_t t = timeAt(event->pos().x());
    if (t >= m_start.time) {
        // Also sent when the indicator was pressed and released without moving.
        emit IndicatorUp(size_t(t));
        update();
    }
}
