/*
 * Assembles the calendar strip: two scroll buttons around the painted grid, plus a context menu.
 * View, scale and selection live in the grid, and calls are passed on to it; the widget itself
 * adds the shared colour table, the locate dialog and the signals. The buttons keep a pointer to
 * the grid, so the grid is built before them.
 */
#include "TimeLine.h"

#include "TimeLineButton.h"
#include "TimeLineDialog.h"
#include "TimeLineGrid.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>

TimeLine::TimeLine(QWidget *parent)
    : QWidget(parent)
{
    qRegisterMetaType<TimeLineDateType>("TimeLineDateType");
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_grid = new TimeLineGrid(this);
    m_left = new TimeLineButton(TimeLineButton::Left, m_grid, this);
    m_left->setText(QStringLiteral("<<"));
    m_right = new TimeLineButton(TimeLineButton::Right, m_grid, this);
    m_right->setText(QStringLiteral(">>"));
    m_layout->addWidget(m_left);
    m_layout->addWidget(m_grid);
    m_layout->addWidget(m_right);
    // The grid fixed its own height in its constructor, so the strip can copy it here.
    setFixedHeight(m_grid->height());

    m_menu = new QMenu(this);
    QAction *scheme = m_menu->addAction(QStringLiteral("按模拟方案选择"));
    connect(scheme, &QAction::triggered, this, &TimeLine::sigLocateSimScheme);
    m_scheduleAction = m_menu->addAction(QStringLiteral("按进度选择"));
    // Hidden until a caller shows it through scheduleAction().
    m_scheduleAction->setVisible(false);
    connect(m_scheduleAction, &QAction::triggered, this, &TimeLine::signalUpdataProjectTime);
    m_locateAction = m_menu->addAction(QStringLiteral("定位时间"));
    connect(m_locateAction, &QAction::triggered, this, &TimeLine::slotLocateTime);
}

void TimeLine::defaultColors(QColor *c)
{
    static const int table[kColorCount][4] = {
        {240, 240, 240, 255}, {55, 155, 255, 100}, {55, 100, 255, 200}, {0, 0, 0, 255},
        {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 70, 70, 255}, {255, 70, 70, 100},
        {255, 70, 70, 100}, {240, 240, 240, 255}, {50, 50, 150, 255}, {0, 0, 0, 255},
        {255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {146, 146, 146, 255},
        {222, 222, 222, 255}, {0, 0, 0, 33}, {55, 55, 100, 255},
    };
    for (int i = 0; i < kColorCount; ++i)
        c[i] = QColor(table[i][0], table[i][1], table[i][2], table[i][3]);
}

void TimeLine::setColors(const QColor *colors)
{
    std::copy(colors, colors + kColorCount, m_colors);
    m_grid->setColors(m_colors);
    // Entries 9 to 14 are the buttons' six; the grid skips them.
    m_left->setColors(m_colors + 9);
    m_right->setColors(m_colors + 9);
    update();
}

const QColor *TimeLine::colors()
{
    // The two calls fill separate parts of m_colors: the grid 0 to 8 and 15 to 18, the left button
    // 9 to 14. Both buttons got the same colours, so asking one is enough.
    m_grid->colors(m_colors);
    m_left->colors(m_colors + 9);
    return m_colors;
}

void TimeLine::setZoomValue(int value)
{
    QDateTime start, end;
    int type = 0;
    m_grid->selection(start, end, type);
    m_grid->setZoomValue(value);
    if (start.isValid()) {
        // Puts the selection's first day mid-view at the new scale: 800 pixels at 20 per day give
        // 400 / 20 = 20 days to its left. Without a selection the view start stays.
        const int days = int((m_grid->width() / 2) / m_grid->pixelsPerDay());
        m_grid->setViewStart(QDateTime(start.date().addDays(-days), QTime(0, 0)));
    }
    m_grid->update();
}

QDateTime TimeLine::indicatorTime() const
{
    return m_grid->indicatorTime();
}

void TimeLine::slotApplyTimeLine()
{
    QDateTime start, end;
    int type = 0;
    m_grid->selection(start, end, type);
    emit editSelectionChanged(start, end, TimeLineDateType(type));
    emit selectionChanged(start, end, TimeLineDateType(type));
}

void TimeLine::slotLocateTime()
{
    QDateTime start, end;
    int type = 0;
    m_grid->selection(start, end, type);
    // An empty selection has an invalid start; the dialog then opens on today.
    if (!start.isValid())
        start = QDateTime::currentDateTime();
    TimeLineDialog dialog(this, start.date());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_grid->locate(dialog.date());
}

void TimeLine::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_contextMenuEnabled)
        return;
    m_menu->popup(QCursor::pos());
    event->accept();
}
