#pragma once
#include <TimeRuler.h>

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <map>

// Ruler of the feature-animation time line: elapsed play time with the
// indicator handle, and the piecewise-linear mapping between calendar dates
// and play time (start date at 0 ms, end date at the play span).
class Sim4dTimerLineScale : public TimeRuler
{
    Q_OBJECT
public:
    struct Point {
        uint64_t time = 0;
        QDate date;
    };

    explicit Sim4dTimerLineScale(QWidget *parent = nullptr);

    void setRange(uint64_t endTime, const QDate &startDate, const QDate &endDate);
    void clear();
    bool addPoint(uint64_t time, const QDate &date);
    void removeDate(const QDate &date);
    QDate timeToDate(uint64_t time) const;
    bool dateToTime(const QDate &date, uint64_t &time) const;
    // Neighbours of a time or a date among the points.
    void bracketTime(uint64_t time, Point &previous, Point &next) const;
    void bracketDate(const QDate &date, Point *exact, Point &previous, Point &next) const;

    Point startPoint() const { return m_start; }
    Point endPoint() const { return m_end; }
    int mapPointCount() const { return int(m_dateToTime.size()); }
    int tickWidth() const { return pxPerTick(); }
    // "mm:ss", preceded by the hours from one hour on.
    static QString label(uint64_t ms) { return labelText(ms); }

signals:
    void IndicatorMoved(size_t time);
    void IndicatorUp(size_t time);

protected:
    // Red at the start and the end of the range.
    QPen tickPen(uint64_t time) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Point m_start;
    Point m_end;
    std::map<QDate, uint64_t> m_dateToTime;
    std::map<uint64_t, QDate> m_timeToDate;
};
