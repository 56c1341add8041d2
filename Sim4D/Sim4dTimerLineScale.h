#pragma once
#include <QBrush>
#include <QDate>
#include <QPen>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <map>

// Ruler of the feature-animation time line: elapsed play time with the
// indicator handle, and the piecewise-linear mapping between calendar dates
// and play time (start date at 0 ms, end date at the play span).
class Sim4dTimerLineScale : public QWidget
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

    void setIndicator(uint64_t time);
    uint64_t indicator() const { return m_indicator; }
    Point startPoint() const { return m_start; }
    Point endPoint() const { return m_end; }
    int mapPointCount() const { return int(m_dateToTime.size()); }
    float msPerTick() const { return m_msPerTick; }
    void setMsPerTick(float ms);
    int tickWidth() const { return m_tickWidth; }
    bool dragging() const { return m_dragging; }
    // "mm:ss", preceded by the hours from one hour on.
    static QString label(uint64_t ms);

signals:
    void IndicatorMoved(size_t time);
    void IndicatorUp(size_t time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    uint64_t timeAtX(int x) const;
    int indicatorX() const;

    int m_tickWidth = 5;
    float m_msPerTick = 1000.0f;
    int m_labelWidth = 48;
    int m_labelHeight = 10;
    int m_tickHeight = 10;
    uint64_t m_indicator = 0;
    int m_handleWidth = 7;
    QBrush m_handleBrush{QColor(255, 64, 64)};
    QBrush m_handleDragBrush{Qt::white};
    QPen m_handlePen{QColor(233, 0, 0)};
    bool m_dragging = false;
    Point m_start;
    Point m_end;
    std::map<QDate, uint64_t> m_dateToTime;
    std::map<uint64_t, QDate> m_timeToDate;
};
