#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <QWidget>

#include <cstddef>

class KeyFrameButton;
class QAction;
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

    // Context menu: bit i of each mask for entry i (delete, add, copy,
    // clear, forward join, reverse join); no menu when both are 0.
    void setMenuMasks(int enabled, int shown);
    const QList<QAction *> &menuEntries() const { return m_entries; }
    bool rowDragActive() const { return m_rowDrag; }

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
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void updateMasksAfterPress(KeyFrameButton *underPoint);
    void updateMasksForIndicator();

    TimeLineModel *m_model;
    QList<QAction *> m_entries;
    bool m_rowDrag = false;
    size_t m_dragStart = 0;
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
