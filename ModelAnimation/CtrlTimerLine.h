#pragma once

#include <AniObserver.h>

#include <QList>
#include <QScrollArea>

#include <cstddef>
#include <map>

class CtrlTimerLinePlane;
class CtrlTimerLineScale;
class KeyFrameButton;
class PlaneItem;
class TimeLineModel;

// The time line of the action editor: a ruler over one row per action, in
// the order and nesting of the action tree beside it (18 px pitch), with a
// marker per key frame and the indicator at the current time. Vertically it
// follows the tree's scrolling; horizontally it scrolls by itself and grows
// to the right on demand. As an observer it keeps its rows in step with the
// document; the rows themselves live in the plane's TimeLineModel.
class CtrlTimerLine : public QScrollArea, public AniObserver
{
    Q_OBJECT
public:
    explicit CtrlTimerLine(QWidget *parent = nullptr);
    ~CtrlTimerLine() override;

    void onEvent(AniEvent code, AniAction *action) override;
    void clearAll();
    int currentKeyFrameTime() const;
    void selectActionRow(unsigned id, bool selected);
    void setWheelTarget(QObject *target) { m_wheelTarget = target; }
    QList<PlaneItem *> selectedItems() const;
    QList<PlaneItem *> selectedItemsInTreeOrder() const;

    CtrlTimerLinePlane *plane() const { return m_plane; }
    CtrlTimerLineScale *scale() const { return m_scale; }
    TimeLineModel *model() const;
    const std::map<int, PlaneItem *> &rowMap() const;
    int contentWidth() const { return m_contentWidth; }
    int rowOffset() const { return m_rowOffset; }
    // Sets the scale of plane and ruler together.
    void setMsPerTick(float ms);

signals:
    void keyFrameButtonChanged(KeyFrameButton *button);
    void keyFrameButtonChanging(KeyFrameButton *button);
    void indicatorChanged(size_t time, int type);
    void indicatorChanged(size_t time);
    void keyFrameButtonSelectedChanged(KeyFrameButton *button);
    void itemSelected(PlaneItem *item);
    void sigDelKeyFrame();
    void sigAddKeyFrame();
    void sigCopyKeyFrame();
    void sigClearKeyFrame();
    void sigScalingChanged(int n);
    void sigAutoSortedTime(int nType);

public slots:
    void onMousePressPlaneItem(PlaneItem *item);
    void onIndicatorMoved(size_t time, int type);
    void onIndicatorMoved(size_t time);
    void wheelEvent(QWheelEvent *event) override;
    void onPlaneKeyFrameButtonChanged(KeyFrameButton *button);
    void onPlaneKeyFrameButtonChanging(KeyFrameButton *button);
    void scrollPlane(int dx, int dy);
    void onKeyFrameButtonSelectedChanged(KeyFrameButton *button);
    void onCollapsed(uint id, bool bCollapsed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutContent();
    // Lays out once the current burst of row changes is over.
    void scheduleLayout();
    void setIndicators(size_t time);

    QWidget *m_content = nullptr;
    CtrlTimerLineScale *m_scale = nullptr;
    QWidget *m_rowHolder = nullptr;
    CtrlTimerLinePlane *m_plane = nullptr;
    int m_contentWidth = 600;
    int m_rowOffset = 0;
    int m_widthStep = 20;
    QObject *m_wheelTarget = nullptr;
    bool m_layoutPending = false;
};
