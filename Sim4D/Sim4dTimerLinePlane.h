/*
 * Declares the widget that draws the rows and lets the user edit their key frames. Rows come from
 * addItem as raw pointers that the plane keeps owning; such a pointer ends with removeItem on the
 * row or an ancestor, with clear, or with the plane. A drag reports keyFrameButtonChanging while
 * the time moves and keyFrameButtonChanged on release. It leaves the times of other rows alone;
 * retimeOtherRows adjusts them on request.
 */
#pragma once
#include <QBrush>
#include <QDate>
#include <QPen>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Sim4dKeyFrameButton;
struct Sim4dPlaneItem;

// Rows and key-frame markers of the feature-animation time line: nested,
// collapsible rows, selection, the current key frame, dragging and tips.
class Sim4dTimerLinePlane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    // One pixel more than the row height, for the line under the row.
    static constexpr int kRowPitch = 21;

    explicit Sim4dTimerLinePlane(QWidget *parent = nullptr);
    ~Sim4dTimerLinePlane() override;

    Sim4dPlaneItem *addItem(Sim4dPlaneItem *parent);
    // Many rows at once: between the two calls rows, collapsed flags and
    // key frames are only recorded; the end lays the rows out once.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return m_batch; }
    Sim4dKeyFrameButton *addKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date);
    Sim4dKeyFrameButton *findKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date) const;
    // Deletes the row and its subtree; the dates of the key frames of its
    // visible rows.
    std::vector<QDate> removeItem(Sim4dPlaneItem *row);
    // Unlinks the key frame but does not free it yet.
    void removeKeyFrame(Sim4dKeyFrameButton *keyFrame);
    void clear();
    void setItemCollapsed(Sim4dPlaneItem *row, bool collapsed);
    void setItemFramed(Sim4dPlaneItem *row, bool framed);
    void setItemMovable(Sim4dPlaneItem *row, bool movable);
    void setItemOrdered(Sim4dPlaneItem *row);
    void moveItem(Sim4dPlaneItem *row, Sim4dPlaneItem *newParent, int index);
    void selectItem(Sim4dPlaneItem *row, bool selected);
    void clearSelection();
    void setCurrentTime(uint64_t time);
    uint64_t currentTime() const { return m_currentTime; }
    void setCurrentKeyFrame(Sim4dKeyFrameButton *keyFrame);
    Sim4dKeyFrameButton *currentKeyFrame() const { return m_current; }
    Sim4dKeyFrameButton *pressedKeyFrame() const { return m_pressed; }
    void setKeyFrameTime(Sim4dKeyFrameButton *keyFrame, uint64_t time);
    QRect keyFrameRect(const Sim4dKeyFrameButton *keyFrame) const;
    // Null above the first row and below the last.
    Sim4dPlaneItem *itemAt(int y) const;
    // The index among the visible rows, or -1 for a row that is not shown.
    int rowOf(const Sim4dPlaneItem *row) const;
    Sim4dKeyFrameButton *keyFrameAt(int x, int y) const;
    void retimeOtherRows(Sim4dPlaneItem *row, Sim4dKeyFrameButton *keyFrame, Sim4dKeyFrameButton *previous,
                         Sim4dKeyFrameButton *next);
    void updateHeight();
    // Returns a copy of the list, so it can be walked while key frames are removed; the key frames
    // stay owned by the plane.
    std::vector<Sim4dKeyFrameButton *> keyFrameButtons(const Sim4dPlaneItem *row) const;

    const std::vector<Sim4dPlaneItem *> &topLevelItems() const { return m_top; }
    // A reference to the live list: adding, removing or collapsing rows changes it, so copy it
    // before doing so in a loop.
    const std::vector<Sim4dPlaneItem *> &visibleItems() const { return m_visible; }
    const std::vector<Sim4dPlaneItem *> &selectedItems() const { return m_selected; }
    uint64_t endTime() const { return m_endTime; }
    // Needs no repaint, as the end time is not drawn by the plane.
    void setEndTime(uint64_t time) { m_endTime = time; }
    float msPerTick() const { return m_msPerTick; }
    void setMsPerTick(float ms);
    int xOf(uint64_t time) const;
    // The tip shown by the last mouse move (empty: none).
    QString lastToolTip() const { return m_lastTip; }
    static QString timeText(uint64_t ms);

signals:
    void mousePressItem(Sim4dPlaneItem *);
    void keyFrameButtonChanged(Sim4dKeyFrameButton *button);
    // Sent during a drag each time the snapped time changes, not for each mouse move.
    void keyFrameButtonChanging(Sim4dKeyFrameButton *button);
    void mouseWheel(QWheelEvent *);
    // Null when no key frame is current.
    void keyFrameButtonSelectedChanged(Sim4dKeyFrameButton *button);
    void keyFrameButtonContext(Sim4dKeyFrameButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuildVisible();
    void collectVisible(Sim4dPlaneItem *row);
    std::vector<Sim4dPlaneItem *> &siblingsOf(Sim4dPlaneItem *row);
    void findCurrent();
    void forgetSubtree(Sim4dPlaneItem *row, std::vector<QDate> &dates);

    int m_tickWidth = 5;
    // Together with the tick width this sets the scale: 5 px per 1000 ms by default, so a minute
    // is 300 px wide.
    float m_msPerTick = 1000.0f;
    int m_markerHeight = 8;
    // The roots of the owned tree; the two lists below point into it and own nothing.
    std::vector<Sim4dPlaneItem *> m_top;
    std::vector<Sim4dPlaneItem *> m_selected;
    std::vector<Sim4dPlaneItem *> m_visible;
    uint64_t m_currentTime = 0;
    // Set from a left press on a key frame until the release; this is the one a drag moves.
    Sim4dKeyFrameButton *m_pressed = nullptr;
    Sim4dKeyFrameButton *m_current = nullptr;
    // Moves along when the key frame at this time is dragged in an ordered row.
    uint64_t m_endTime = 0;
    bool m_batch = false;
    // Key frames unlinked by removeKeyFrame, freed by clear.
    std::vector<std::unique_ptr<Sim4dKeyFrameButton>> m_graveyard;
    QString m_lastTip;

    QBrush m_markerBrush{QColor(89, 192, 216)};
    QBrush m_pressedMarkerBrush{Qt::white};
    QPen m_markerPen{QColor(72, 184, 210)};
    QPen m_currentMarkerPen{QColor(233, 0, 0)};
    QBrush m_spanBrush{QColor(173, 216, 230)};
    QBrush m_selectedRowBrush{QColor(240, 247, 255)};
    QBrush m_rowBrush{Qt::white};
    QBrush m_plainRowBrush{Qt::white};
    QPen m_gridPen{QColor(239, 239, 239)};
    QPen m_indicatorPen{QColor(233, 0, 0)};
};
