#pragma once
// The ruler of a key-frame strip: a tick every pxPerTick pixels, longer
// ones every fifth and tenth, a play-time label over every tenth, the base
// line and the indicator handle. What a press or drag reports is the
// strip's own; the ruler never moves its own indicator.
#include <QBrush>
#include <QFont>
#include <QPen>
#include <QWidget>

#include <cstdint>

class TimeRuler : public QWidget
{
    Q_OBJECT
public:
    void setIndicator(uint64_t time);
    uint64_t indicator() const { return m_indicator; }
    int pxPerTick() const { return m_pxPerTick; }
    float msPerTick() const { return m_msPerTick; }
    // Repaints when the zoom changes; 0 and less are refused.
    void setMsPerTick(float ms);
    bool dragging() const { return m_dragging; }
    // "mm:ss", with the hours and ":" in front from one hour on.
    static QString labelText(uint64_t ms);

protected:
    // The ruler is the label band (10 pixels) and the tick band high.
    TimeRuler(int tickBandHeight, QWidget *parent);

    // The time of a position, cut to the ruler and to a whole tick.
    uint64_t timeAt(int x) const;
    int indicatorX() const;
    // The font of the labels; by default the widget's at the label height.
    virtual QFont labelFont() const;
    // The pen of the tick at a time; the base line takes the last one drawn.
    virtual QPen tickPen(uint64_t time) const;
    void paintEvent(QPaintEvent *event) override;

    bool m_dragging = false;
    uint64_t m_indicator = 0;
    const int m_labelHeight = 10;

private:
    const int m_tickBandHeight;
    const int m_pxPerTick = 5;
    float m_msPerTick = 1000.0f;
    const int m_labelWidth = 48;
    const int m_handleWidth = 7;
    QBrush m_handleBrush{QColor(255, 64, 64)};
    QBrush m_handleDragBrush{Qt::white};
    QPen m_handlePen{QColor(233, 0, 0)};
};
