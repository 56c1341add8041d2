#pragma once

#include <AniObserver.h>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

class AniAction;
class KeyFrameButton;
class PlaneItem;

// The data of the time line without its widgets: the row tree in the order
// and nesting of the action tree, the key-frame markers, the time scale, the
// indicator with the current marker, and the row selection. It follows the
// animation document through onEvent (added, removed and changed, one row at a time;
// it never rebuilds), so it can be driven by a document in tests.
class TimeLineModel : public QObject
{
    Q_OBJECT
public:
    enum { RowHeight = 17, RowGap = 1, RowPitch = RowHeight + RowGap, MarkerHeight = 8 };

    explicit TimeLineModel(QObject *parent = nullptr);
    ~TimeLineModel() override;

    void onEvent(AniEvent code, AniAction *action);
    void clearAll();

    PlaneItem *root() const { return m_root; }
    PlaneItem *rowForId(unsigned id) const;
    const std::map<int, PlaneItem *> &rowMap() const { return m_rows; }
    // Rows in display order: pre-order, children of collapsed rows left out.
    const QVector<PlaneItem *> &visibleRows() const;
    PlaneItem *rowAt(int y) const;
    void setCollapsed(unsigned id, bool collapsed);

    // Time scale.
    int pxPerTick() const { return m_pxPerTick; }
    float msPerTick() const { return m_msPerTick; }
    void setMsPerTick(float ms);
    int timeToX(size_t time) const;
    // x clamped to [0, width], then whole ticks.
    size_t xToTime(int x, int width) const;

    // Indicator and markers.
    size_t indicator() const { return m_indicator; }
    void setIndicator(size_t time);
    KeyFrameButton *currentMarker() const { return m_current; }
    void setCurrentMarker(KeyFrameButton *marker) { m_current = marker; }
    KeyFrameButton *pressedMarker() const { return m_pressed; }
    void setPressedMarker(KeyFrameButton *marker) { m_pressed = marker; }
    int currentKeyFrameTime() const;
    // Called by a row for each marker it deletes.
    void markerDeleted(KeyFrameButton *marker);

    // Selection, in order of selection.
    void selectRow(PlaneItem *row, bool selected);
    // An id without a row clears the whole selection instead.
    void selectActionRow(unsigned id, bool selected);
    void clearSelection();
    const QList<PlaneItem *> &selectedItems() const { return m_selected; }
    QList<PlaneItem *> selectedItemsInTreeOrder() const;
    PlaneItem *lastClickedRow() const { return m_lastClicked; }
    void setLastClickedRow(PlaneItem *row) { m_lastClicked = row; }
    PlaneItem *anchorRow() const { return m_anchor; }
    void setAnchorRow(PlaneItem *row) { m_anchor = row; }

    // Editing by mouse (widget coordinates of the plane).
    KeyFrameButton *markerAt(const QPoint &pos) const;
    // Strictly between the left edges of the first and last markers' hit
    // boxes of a row with at least two markers.
    bool onSpanBar(const PlaneItem *row, int x) const;
    // The plain click, the Ctrl toggle and the Shift range of a press.
    void clickSelect(PlaneItem *row, bool leftButton, bool onSpan, bool markerHit);
    void toggleSelect(PlaneItem *row);
    void rangeSelect(PlaneItem *row);
    // Moves the selected rows with markers by the offset, each once;
    // refused as a whole when one would start before 0.
    bool moveSelectedRows(int64_t offset);
    // Writes a drag of whole rows back as one undo step.
    void commitSelectedRows();
    // Every row in tree order, collapsed ones included.
    QList<PlaneItem *> allRowsInTreeOrder() const;

    // Marks the visible rows for rebuilding; they are walked again when
    // next read, so that a burst of added rows (a document being loaded)
    // walks them once instead of once per row.
    void rebuildVisibleRows();

signals:
    // Something drawn changed.
    void changed();
    // The visible rows were rebuilt (the plane's height follows them).
    void visibleRowsChanged();
    void keyFrameButtonSelectedChanged(KeyFrameButton *marker);

private:
    void addRow(AniAction *action);
    void removeRow(AniAction *action);
    void updateRow(AniAction *action);
    void syncMarkers(PlaneItem *row, AniAction *action);
    void determineCurrentMarker();
    // Pre-order over the rows, optionally not below collapsed ones.
    void walkRows(bool skipCollapsed, const std::function<void(PlaneItem *)> &visit) const;

    PlaneItem *m_root;
    std::map<int, PlaneItem *> m_rows;
    mutable QVector<PlaneItem *> m_visible;
    mutable bool m_visibleDirty = false;
    QList<PlaneItem *> m_selected;
    PlaneItem *m_lastClicked = nullptr;
    PlaneItem *m_anchor = nullptr;
    KeyFrameButton *m_pressed = nullptr;
    KeyFrameButton *m_current = nullptr;
    size_t m_indicator = 0;
    int m_pxPerTick = 5;
    float m_msPerTick = 1000.0f;
};
