/*
 * Outer face of the calendar strip: other code sets colours, zoom and menu here and listens to the
 * signals, while view and selection live in the grid behind grid(). Signals starting with "edit"
 * report gestures or an explicit apply or locate; the plain ones also follow changes made by
 * program calls. The child widgets belong to Qt's parent tree.
 */
#pragma once
#include "TimeLineTypes.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QMenu;
class TimeLineButton;
class TimeLineGrid;

// Calendar strip of the 4D window: a scroll button, the painted grid and a
// second scroll button, the colour table and the context menu. The grid
// reports through the signals declared here.
class TimeLine : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColorCount = 19;

    explicit TimeLine(QWidget *parent = nullptr);

    TimeLineGrid *grid() const { return m_grid; }
    TimeLineButton *leftButton() const { return m_left; }
    TimeLineButton *rightButton() const { return m_right; }
    // 19 colours in table order.
    void setColors(const QColor *colors);
    // Refills m_colors from the child widgets before returning it, so the pointer stays good for
    // the widget's life but the contents may change with the next call.
    const QColor *colors();
    // The default table.
    static void defaultColors(QColor *colors);
    void setZoomValue(int value);
    void setContextMenuEnabled(bool on) { m_contextMenuEnabled = on; }
    bool contextMenuEnabled() const { return m_contextMenuEnabled; }
    QMenu *contextMenu() const { return m_menu; }
    QAction *scheduleAction() const { return m_scheduleAction; }
    QAction *locateAction() const { return m_locateAction; }
    QDateTime indicatorTime() const;

signals:
    void selectionChanged(const QDateTime &start, const QDateTime &end, TimeLineDateType dateType);
    void editSelectionChanged(const QDateTime &start, const QDateTime &end, TimeLineDateType dateType);
    // Sent during a drag, while the selection is still changing; the release sends
    // editSelectionChanged.
    void editSelectionChanging(const QDateTime &start, const QDateTime &end, TimeLineDateType dateType);
    // Also sent when scrolling pushes a visible indicator back into the view.
    void indicatorChanged(const QDateTime &dt);
    void editIndicatorChanged(const QDateTime &dt);
    void editIndicatorChanging(const QDateTime &dt);
    void vernierChanged(const QDateTime &start, const QDateTime &end);
    void editVernierChanged(const QDateTime &start, const QDateTime &end);
    void signalUpdataProjectTime();
    void sigLocateSimScheme();

public slots:
    void slotApplyTimeLine();

private slots:
    void slotLocateTime();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    TimeLineGrid *m_grid = nullptr;
    TimeLineButton *m_left = nullptr;
    TimeLineButton *m_right = nullptr;
    QColor m_colors[kColorCount];
    bool m_contextMenuEnabled = true;
    QMenu *m_menu = nullptr;
    QAction *m_locateAction = nullptr;
    QAction *m_scheduleAction = nullptr;
};
