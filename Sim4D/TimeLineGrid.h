#pragma once
#include "TimeLineTypes.h"

#include <QBrush>
#include <QDateTime>
#include <QFont>
#include <QPen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class TimeLine;

// The painted calendar scale of the time line: rows of years, months, weeks
// and days, a selection of whole units, the play indicator, the vernier
// bracket and marks. It reports through the signals of its TimeLine parent.
class TimeLineGrid : public QWidget
{
    Q_OBJECT
public:
    // Hover values that are not cell types.
    enum { HoverIndicator = 0x1000, HoverVernierLeft = 0x1001, HoverVernierRight = 0x1002 };
    enum DragMode { DragIdle = 0, DragPan, DragPressed, DragSelecting, DragExtend, DragIndicator,
                    DragScrollLeft, DragScrollRight, DragVernierLeft, DragVernierRight };

    explicit TimeLineGrid(TimeLine *parent);

    // Unit keys used for comparisons.
    static qint64 monthKey(const QDate &d) { return qint64(d.year()) * 12 + d.month(); }
    static qint64 weekKey(const QDate &d) { return d.toJulianDay() / 7; }
    // First day of d's unit; a null date for a type outside the table.
    static QDate normalize(const QDate &d, TimeLineDateType type);
    // The selection expanded to whole units (bounds swapped when reversed).
    static void selectionRange(QDateTime &start, QDateTime &end, int type);
    // t + n units of the type (years, months, weeks or days).
    static QDateTime addUnits(const QDateTime &t, int type, int n);

    void setMode(int mode);
    int mode() const { return m_mode; }
    int zoomValue() const;
    void setZoomValue(int value);
    float pixelsPerDay() const { return m_ppd; }

    void centerOn(const QDateTime &t);
    void setViewStart(const QDateTime &t);
    QDateTime viewStart() const { return m_viewStart; }
    bool ensureVisible(const QDateTime &t);
    QDateTime timeAt(const QPoint &p, int *rowType) const;
    QDateTime timeAt(const QPoint &p) const { return timeAt(p, nullptr); }
    int positionOf(const QDateTime &t) const;

    bool setIndicator(const QDateTime &t, bool keepInside);
    void moveIndicator(const QDateTime &t);
    QDateTime indicatorTime() const { return m_indicator; }
    void setIndicatorVisible(bool on);
    bool indicatorVisible() const { return m_indicatorShown; }
    void setInteractive(bool on) { m_interactive = on; }
    bool interactive() const { return m_interactive; }
    void setClickSetsIndicator(bool on) { m_clickSetsIndicator = on; }
    void setVernierVisible(bool on);
    bool vernierVisible() const { return m_vernierShown; }
    void setVernier(const QDateTime &start, const QDateTime &end);
    QDateTime vernierStart() const { return m_vernierStart; }
    QDateTime vernierEnd() const { return m_vernierEnd; }
    void setVernierDraggable(bool on) { m_vernierDraggable = on; }
    void setSelectingEnabled(bool on) { m_selecting = on; }
    void setDragExtendEnabled(bool on) { m_dragExtend = on; }
    void setSelectableTypes(int mask) { m_selectableMask = mask; }

    bool addMark(const QDate &d, TimeLineDateType type);
    bool removeMark(const QDate &d, TimeLineDateType type);
    bool hasMark(const QDate &d, TimeLineDateType type) const;

    void selection(QDateTime &start, QDateTime &end, int &type) const;
    void setSelection(const QDateTime &start, const QDateTime &end, TimeLineDateType type);
    void clearSelection();
    bool setSelectionStart(const QDateTime &t, TimeLineDateType type);
    bool setSelectionEnd(const QDateTime &t);
    TimeLineDateType selectionType() const { return m_selType; }

    // Shows the unit of d chosen in the locate dialog (view, selection, signals).
    void locate(const QDate &d);

    // The rows shown with the current zoom and mode flags, top down
    // (types; 0 for a row that is not there).
    void rowTypes(int types[4]) const;
    int rowCount() const;
    // The types the last paint recorded for its rows.
    int paintedRowType(int row) const { return m_rowTypes[row]; }
    // Left edges of the cells and the labels the last paint drew in a row.
    const std::vector<int> &paintedCellEdges(int row) const { return m_cellEdges[row]; }
    const QStringList &paintedLabels(int row) const { return m_labels[row]; }
    int dragMode() const { return m_dragMode; }
    void setDragMode(int mode);
    int hoverType() const { return m_hoverType; }
    QRect indicatorRect() const { return m_indicatorRect; }
    QRect vernierLeftRect() const { return m_leftHandleRect; }
    QRect vernierRightRect() const { return m_rightHandleRect; }
    int bandHeight() const { return m_band; }
    int rowHeight() const { return m_rowHeight; }
    // One auto-repeat step of the current drag mode (run by the repeat
    // timer every 150 ms); true when it changed something.
    bool autoRepeat();
    bool autoRepeatPending() const { return m_repeat.isActive(); }

    // Colour indexes 0 to 8 and 15 to 18.
    void setColors(const QColor *colors);
    void colors(QColor *colors) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Bound {
        QDateTime t;
        qint64 monthKey = 0;
        qint64 weekKey = 0;
    };
    struct Mark {
        QDate date;
        int type;
        bool operator<(const Mark &o) const { return type != o.type ? type < o.type : date < o.date; }
        bool operator==(const Mark &o) const { return type == o.type && date == o.date; }
    };

    bool setSelectionBound(Bound &bound, const QDateTime &t, int type);
    void expandedSelection(QDateTime &start, QDateTime &end) const;
    void emitSelection(bool edit);
    QDateTime thursdaySnap(const QDateTime &t) const;
    void paintRow(QPainter &p, int row, int type, int top, double g);
    bool cellSelected(int type, const QDate &d) const;
    void updateFixedHeight();
    int fullHeight() const { return 2 * m_band + 3 * m_rowHeight + 1; }

    TimeLine *m_line;
    int m_mode = ModeFree;
    float m_ppd1 = 16.0f;
    float m_ppd2 = 4.0f;
    float m_ppd = 32.0f;
    float m_minPpd = 1.0f;
    float m_maxPpd = 32.0f;
    float m_rowThreshold = 8.0f;
    int m_keepInside = 32;
    bool m_forceYearHideWeek = false;
    bool m_forceYearHideDay = false;
    bool m_rowShown[4] = {false, false, false, false};
    int m_rowHeight = 20;
    int m_band = 8;
    int m_handleWidth = 6;
    int m_repeatInterval = 150;
    int m_rowTypes[4] = {0, 0, 0, 0};
    std::vector<int> m_cellEdges[4];
    QStringList m_labels[4];

    QDateTime m_viewStart;
    Bound m_start;
    Bound m_end;
    TimeLineDateType m_selType = DateNone;

    QDateTime m_hoverTime;
    int m_hoverType = 0;

    QDateTime m_indicator;
    bool m_indicatorShown = true;
    QRect m_indicatorRect;

    QDateTime m_vernierStart;
    QDateTime m_vernierEnd;
    bool m_vernierShown = true;
    QRect m_leftHandleRect;
    QRect m_rightHandleRect;

    std::vector<Mark> m_marks;

    bool m_interactive = true;
    int m_dragMode = DragIdle;
    QPoint m_pressPos;
    QPoint m_lastMouse;
    bool m_selectionAutoScroll = false;
    bool m_indicatorAutoScroll = false;
    QDateTime m_pressStart;
    QDateTime m_pressEnd;
    int m_pressType = DateNone;
    bool m_vernierDraggable = true;
    bool m_selecting = true;
    bool m_dragExtend = true;
    bool m_clickSetsIndicator = false;
    int m_selectableMask = 15;

    QFont m_font;
    QFont m_markFont;
    QBrush m_background{QColor(240, 240, 240, 255)};
    QBrush m_hoverBrush{QColor(55, 155, 255, 100)};
    QBrush m_selectedBrush{QColor(55, 100, 255, 200)};
    QPen m_linePen{QColor(0, 0, 0, 255)};
    QPen m_labelPen{QColor(0, 0, 0, 255)};
    QPen m_labelActivePen{QColor(255, 255, 255, 255)};
    QPen m_indicatorPen{QColor(255, 70, 70, 255)};
    QPen m_gripShadowPen{QColor(255, 70, 70, 100)};
    QBrush m_indicatorBrush{QColor(255, 70, 70, 100)};
    QPen m_handlePen{QColor(146, 146, 146, 255)};
    QBrush m_handleBrush{QColor(222, 222, 222, 255)};
    QBrush m_shadeBrush{QColor(0, 0, 0, 33)};
    QBrush m_markBrush{QColor(55, 55, 100, 255)};

    QTimer m_repeat;
};
