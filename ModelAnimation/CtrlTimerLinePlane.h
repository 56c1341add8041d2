#pragma once

#include <QBrush>
#include <QPen>
#include <QWidget>

#include <cstddef>

class KeyFrameButton;
class PlaneItem;
class TimeLineModel;

// The rows of the time line: draws the rows, span bars, grid, markers and
// the indicator of its TimeLineModel, which holds the data. It repaints
// whenever the model reports a change.
class CtrlTimerLinePlane : public QWidget
{
    Q_OBJECT
public:
    explicit CtrlTimerLinePlane(QWidget *parent = nullptr);
    ~CtrlTimerLinePlane() override;

    TimeLineModel *model() const { return m_model; }
    void setIndicator(size_t time);
    size_t indicator() const;
    void setMsPerTick(float ms);
    float msPerTick() const;
    int pxPerTick() const;
    PlaneItem *root() const;

signals:
    void mousePressItem(PlaneItem *item);
    void keyFrameButtonChanged(KeyFrameButton *button);
    void keyFrameButtonChanging(KeyFrameButton *button);
    void mouseWheel(QWheelEvent *event);
    void keyFrameButtonSelectedChanged(KeyFrameButton *button);
    void sigDelKeyFrame();
    void sigAddKeyFrame();
    void sigCopyKeyFrame();
    void sigClearKeyFrame();
    void sigAutoSortedTime(int nType);

public slots:
    void SlotAutoSortedTime();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    TimeLineModel *m_model;
    QPen m_gridPen;
    QPen m_markerPen;
    QPen m_currentMarkerPen;
    QPen m_fixedMarkerPen;
    QPen m_indicatorPen;
    QBrush m_selectedRowBrush;
    QBrush m_rowBrush;
    QBrush m_spanBrush;
    QBrush m_groupSpanBrush;
    QBrush m_markerBrush;
    QBrush m_pressedMarkerBrush;
    QBrush m_fixedMarkerBrush;
};
