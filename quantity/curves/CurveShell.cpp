#include "CurveShell.h"

#include "CurveToolRow.h"

#include <Chart.h>
#include <InstantPopupButton.h>
#include <KRVException.h>
#include <KorvanTableViewToExcel.h>
#include <MessageBoxes.h>
#include <ScheduleHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

namespace curves {

QString failureText(const std::exception &e)
{
    const auto *engine = dynamic_cast<const KRVException *>(&e);
    if (engine && !engine->message().isEmpty())
        return engine->message();
    return QString::fromUtf8(e.what());
}

void moveToolRow(QWidget *row, QToolBar *bar, QMap<QWidget *, QAction *> &actions)
{
    QLayout *layout = row->layout();
    if (!layout)
        return;
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget())
            widgets << w;
    for (QWidget *w : widgets) {
        layout->removeWidget(w);
        actions.insert(w, bar->addWidget(w));
    }
}

void setToolWidgetVisible(const QMap<QWidget *, QAction *> &actions, QWidget *widget, bool visible)
{
    if (QAction *a = actions.value(widget))
        a->setVisible(visible);
}

bool toolWidgetShown(const QMap<QWidget *, QAction *> &actions, QWidget *widget)
{
    QAction *a = actions.value(widget);
    return a && a->isVisible();
}

int zoomedWidth(int width, int delta, int screenWidth, int windowWidth, int limit)
{
    if (delta > 0)
        return width > limit * screenWidth ? width : int(width * 1.2);
    return width <= windowWidth ? width : int(width / 1.2);
}

namespace {
SaveFileHook &hook()
{
    static SaveFileHook h;
    return h;
}
} // namespace

void setSaveFileHook(SaveFileHook h)
{
    hook() = std::move(h);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (hook())
        return hook()(caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

bool exportGridWorkbook(QWidget *parent, KRVTableView *grid, const QString &path, const QString &title)
{
    KorvanTableViewToExcel excel;
    excel.load(QString());
    excel.setTableView(grid);
    if (excel.doExport(title) && excel.save(path))
        return true;
    showWarning(QStringLiteral("导出失败") +
                    (excel.errorString().isEmpty() ? QString() : QStringLiteral(": ") + excel.errorString()),
                parent);
    return false;
}

void askAndExportGrid(QWidget *parent, KRVTableView *grid, const QString &caption, const QString &proposed,
                      const QString &filter, const QString &title)
{
    const QString path = askSaveFileName(parent, caption, proposed, filter);
    if (!path.isEmpty())
        exportGridWorkbook(parent, grid, path, title);
}

} // namespace curves

CurveWindow::CurveWindow(int zoomLimit, QWidget *parent) : QMainWindow(parent), m_zoomLimit(zoomLimit)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

CurveWindow::~CurveWindow() = default;

void CurveWindow::setUpParts(const curves::CurveWindowParts &parts, const QList<QAction *> &curveKinds)
{
    m_parts = parts;
    connect(parts.showLabel, &QCheckBox::stateChanged, this, &CurveWindow::slotShowLabel);
    connect(parts.showLegend, &QCheckBox::stateChanged, this, &CurveWindow::slotShowLegend);

    curves::moveToolRow(parts.toolRow, parts.toolBar, toolActions);
    // The emptied row leaves the layout; the tool bar shows its widgets.
    parts.layout->removeWidget(parts.toolRow);
    parts.toolRow->hide();

    parts.chart->appendTitle(new Qtitan::ChartTitle);
    parts.chart->legend()->setVisible(true);

    for (InstantPopupButton *b : {parts.curveCate, parts.quantityType, parts.dateType, parts.computeMode})
        b->setShowCheckedText(true);
    curves::addChoices(parts.curveCate, {{"曲线图", 1}, {"柱状图", 2}});
    curves::addChoices(parts.computeMode, {{"按工作日统计", 1}, {"按开始时间统计", 2}});
    curves::addChoices(parts.quantityType, {{"累计值", 1}, {"当前值", 2}});
    curves::addChoices(parts.dateType, {{"按月", 1}, {"按周", 2}, {"按日", 3}});
    for (QAction *a : curveKinds) {
        parts.curveType->addAction(a, 0);
        a->setChecked(true);
        connect(a, &QAction::triggered, this, &CurveWindow::slotUpdateCurve);
    }
    // Through the menus: they also report actions triggered while closed.
    connect(parts.curveCate->menu(), &QMenu::triggered, this, &CurveWindow::slotCurveCate);
    connect(parts.dateType->menu(), &QMenu::triggered, this, &CurveWindow::slotDateType);
    connect(parts.quantityType->menu(), &QMenu::triggered, this, &CurveWindow::slotQuantityType);
    connect(parts.computeMode->menu(), &QMenu::triggered, this, &CurveWindow::slotComputeMode);
}

void CurveWindow::hideToolBars(bool hide)
{
    // The row's widgets live in the tool bar since construction.
    m_parts.toolBar->setVisible(!hide);
    repaint();
}

void CurveWindow::setToolWidgetVisible(QWidget *widget, bool visible)
{
    curves::setToolWidgetVisible(toolActions, widget, visible);
}

bool CurveWindow::toolWidgetShown(QWidget *widget) const
{
    return curves::toolWidgetShown(toolActions, widget);
}

void CurveWindow::proposedFilterRange(QDate &start, QDate &end) const
{
    if (rangeStart.isValid()) {
        start = rangeStart;
        end = rangeEnd;
        return;
    }
    QDateTime s, e;
    relatedScheduleDateRange(s, e, costSource);
    if (s.isValid() && e.isValid()) {
        start = s.date();
        end = e.date();
    } else {
        start = end = QDate::currentDate();
    }
}

void CurveWindow::slotTimeLineScope(const QDate &startDate, const QDate &endDate)
{
    totalCurve = false;
    rangeStart = startDate;
    rangeEnd = endDate;
    if (isVisible())
        redraw();
}

void CurveWindow::slotCurveCate(QAction *ac)
{
    curveCate = ac->data().toInt();
    redraw();
}

void CurveWindow::slotDateType(QAction *ac)
{
    dateType = ac->data().toInt();
    redraw();
}

void CurveWindow::slotQuantityType(QAction *ac)
{
    quantityType = ac->data().toInt();
    redraw();
}

void CurveWindow::slotComputeMode(QAction *ac)
{
    computeMode = ac->data().toInt();
    const int width = computeMode == 1 ? 117 : 129;
    m_parts.computeMode->setMinimumWidth(width);
    m_parts.computeMode->setMaximumWidth(width);
    redraw();
}

void CurveWindow::slotUpdateCurve()
{
    redraw();
}

void CurveWindow::slotShowLabel()
{
    const bool on = m_parts.showLabel->isChecked();
    for (Qtitan::AbstractSeries *s : m_parts.chart->series())
        s->label()->setVisible(on);
}

void CurveWindow::slotShowLegend()
{
    m_parts.chart->legend()->setVisible(m_parts.showLegend->isChecked());
}

void CurveWindow::fitChart()
{
    m_parts.chart->setFixedSize(m_parts.chartArea->width(), m_parts.chartArea->height() - 15);
}

void CurveWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitChart();
}

void CurveWindow::wheelEvent(QWheelEvent *event)
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : width();
    const int now = m_parts.chart->width();
    const int next = curves::zoomedWidth(now, event->angleDelta().y(), screenWidth, width(), m_zoomLimit);
    if (next != now)
        m_parts.chart->setFixedWidth(next);
    event->accept();
}
