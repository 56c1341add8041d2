#pragma once

#include <TimeRuler.h>

#include <QFont>

#include <cstddef>

// The ruler above the time-line rows: ticks every pxPerTick pixels, a time
// label every tenth tick, and the indicator handle. Pressing and dragging
// report times; the ruler never moves its own indicator (the time line sets
// it).
class CtrlTimerLineScale : public TimeRuler
{
    Q_OBJECT
public:
    explicit CtrlTimerLineScale(QWidget *parent = nullptr);

signals:
    void IndicatorMoved(size_t time, int type);
    void IndicatorMoved(size_t time);

protected:
    QFont labelFont() const override { return m_labelFont; }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont m_labelFont;
};
