#pragma once

#include <QBrush>
#include <QPen>
#include <QWidget>

#include <cstddef>

// The ruler above the time-line rows: ticks every pxPerTick pixels, a time
// label every tenth tick, and the indicator handle. Pressing and dragging
// report times; the ruler never moves its own indicator (the time line sets
// it).
class CtrlTimerLineScale : public QWidget
{
    Q_OBJECT
public:
    explicit CtrlTimerLineScale(QWidget *parent = nullptr);

    void setIndicator(size_t time);
    size_t indicator() const { return m_indicator; }
    int pxPerTick() const { return m_pxPerTick; }
    float msPerTick() const { return m_msPerTick; }
    void setMsPerTick(float ms);
    // The label text of a time: "mm:ss", with "h:" in front from one hour.
    static QString labelText(size_t ms);

signals:
    void IndicatorMoved(size_t time, int type);
    void IndicatorMoved(size_t time);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    size_t timeAt(int x) const;
    int indicatorX() const;

    int m_pxPerTick = 5;
    float m_msPerTick = 1000.0f;
    int m_labelWidth = 48;
    int m_labelHeight = 10;
    int m_tickAreaHeight = 9;
    size_t m_indicator = 0;
    int m_handleWidth = 7;
    QFont m_labelFont;
    QBrush m_handleBrush;
    QBrush m_handleDragBrush;
    QPen m_handlePen;
    bool m_dragging = false;
};
