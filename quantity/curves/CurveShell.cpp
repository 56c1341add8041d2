/*
 * Runs the common part of the curve windows: it builds the form, moves the tool row into the tool
 * bar and turns each choice into a redraw. The form is built from beginForm through the button
 * groups to finishForm, and setUpParts must follow before the window is shown, since the slots and
 * resize handling use the form and chart it stores. The slots write the public state, such as
 * range, period and counting mode, and then call the subclass's redraw, which draws from it. Free
 * functions in curves do the work that needs no window, such as zoom steps, save questions and
 * grid exports.
 */
#include "CurveShell.h"

#include "CurveToolRow.h"
#include "TimeFilterWgt.h"

#include <Chart.h>
#include <CurrentSchedulePlan.h>
#include <EngineProgress.h>
#include <InstantPopupButton.h>
#include <KRVException.h>
#include <KorvanTableViewToExcel.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ScheduleHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QToolButton>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

namespace curves {

QString failureText(const std::exception &e)
{
    // The cast finds the engine's exception behind the general reference; any other type, or an
    // engine exception with an empty message, falls through to what().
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
    // Collected first and moved afterwards: removeWidget shortens the layout, so moving inside the
    // index loop would skip widgets. Items that are no widgets, such as spacers, stay behind.
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget())
            widgets << w;
    for (QWidget *w : widgets) {
        layout->removeWidget(w);
        actions.insert(w, bar->addWidget(w));
    }
}

// A widget in a QToolBar is shown and hidden through its action; calling setVisible on the widget
// itself does not work there.
void setToolWidgetVisible(const QMap<QWidget *, QAction *> &actions, QWidget *widget, bool visible)
{
    if (QAction *a = actions.value(widget))
        a->setVisible(visible);
}

bool toolWidgetShown(const QMap<QWidget *, QAction *> &actions, QWidget *widget)
{
    QAction *a = actions.value(widget);
    // This is the action's own flag, so it stays true while the whole tool bar is hidden.
    return a && a->isVisible();
}

// The bound is tested before the step, so one step may pass it: with limit 50 and a 1920 wide
// screen, 96000 still grows to 115200, and the next step leaves it there. Backward, a chart of
// 1100 in a window of 1000 shrinks to 916 and then stays.
int zoomedWidth(int width, int delta, int screenWidth, int windowWidth, int limit)
{
    if (delta > 0)
        return width > limit * screenWidth ? width : int(width * 1.2);
    return width <= windowWidth ? width : int(width / 1.2);
}

namespace {
// The one hook of the process, made on first use, so it can be set at any time during start-up
// without depending on the order of static objects.
SaveFileHook &hook()
{
    static SaveFileHook h;
    return h;
}
} // namespace

void setSaveFileHook(SaveFileHook h)
{
    // An empty function brings the file dialog back, since askSaveFileName tests the hook before
    // calling it.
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
    // The file is saved only after a successful export; a failure of either step ends in the same
    // message, with the reason added when there is one.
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
    // The result can be dropped here because exportGridWorkbook has already shown a failure.
    if (!path.isEmpty())
        exportGridWorkbook(parent, grid, path, title);
}

} // namespace curves

CurveWindow::CurveWindow(int zoomLimit, const QString &chartName, QWidget *parent)
    : QMainWindow(parent), m_zoomLimit(zoomLimit), m_chartName(chartName)
{
    // Without this, a right click would offer QMainWindow's own menu, through which the user could
    // hide the tool bar.
    setContextMenuPolicy(Qt::NoContextMenu);
}

CurveWindow::~CurveWindow() = default;

void CurveWindow::beginForm(curves::CurveForm &form, const char *name, int width, int height)
{
    // A name set before this call is kept.
    if (objectName().isEmpty())
        setObjectName(QLatin1String(name));
    resize(width, height);
    setWindowTitle(QStringLiteral("MainWindow"));
    form.centralwidget = new QWidget(this);
    form.centralwidget->setObjectName(QStringLiteral("centralwidget"));
    form.verticalLayout = new QVBoxLayout(form.centralwidget);
    form.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    form.verticalLayout->setSpacing(0);
    form.verticalLayout->setContentsMargins(0, 0, 0, 0);

    // The row gets no layout here. The window must give it one holding the buttons before
    // setUpParts, because moveToolRow moves nothing from a row without a layout.
    form.m_toolWidget = new QWidget(form.centralwidget);
    form.m_toolWidget->setObjectName(QStringLiteral("m_toolWidget"));
}

void CurveWindow::addCurveButtons(curves::CurveForm &form)
{
    QWidget *row = form.m_toolWidget;
    form.m_btnCurveCate = curves::popupButton(row, "m_btnCurveCate", QStringLiteral("曲线图"), "CurveCate.png");
    form.m_btnCurveType = curves::popupButton(row, "m_btnCurveType", QStringLiteral("曲线类型"), "CurveType.png");
}

void CurveWindow::addPeriodButtons(curves::CurveForm &form)
{
    QWidget *row = form.m_toolWidget;
    form.line_4 = curves::toolSeparator(row, "line_4");
    form.m_btnComputeMode =
        curves::popupButton(row, "m_btnComputeMode", QStringLiteral("按工作日统计"), "CalcMode.png");
    form.m_btnComputeMode->setMaximumWidth(curves::computeModeWidth(form.m_btnComputeMode, 117));
    form.m_btnQuantityType =
        curves::popupButton(row, "m_btnQuantityType", QStringLiteral("累计值"), "QuantityType.png");
    form.m_btnDateType = curves::popupButton(row, "m_btnDateType", QStringLiteral("按月"), "DateType.png");
    form.line_2 = curves::toolSeparator(row, "line_2");
}

void CurveWindow::addOutputButtons(curves::CurveForm &form, const QString &preCalText)
{
    QWidget *row = form.m_toolWidget;
    form.m_btnExportChart = curves::fontButton(row, "m_btnExportChart", QStringLiteral("导出图表"), "ExportChart.png");
    form.m_btnCostSummary = curves::fontButton(row, "m_btnCostSummary", QStringLiteral("总曲线"), "CostSummary.png");
    form.line = curves::toolSeparator(row, "line");
    form.m_btnFilter = curves::toolButton(row, "m_btnFilter", QStringLiteral("时间过滤"),
                                          QIcon(QStringLiteral(":/SchedulePlan/Res/Pic/SchedulePlan/过滤.png")));
    form.m_chkShowLabel = curves::checkedBox(row, "m_chkShowLabel", QStringLiteral("标注"));
    form.m_chkShowLegend = curves::checkedBox(row, "m_chkShowLegend", QStringLiteral("图例"));
    form.m_btnPreCal = curves::fontButton(row, "m_btnPreCal", preCalText, "Refresh.png");
}

void CurveWindow::finishForm(curves::CurveForm &form, Qtitan::Chart **chart, const char *chartName, int width)
{
    form.verticalLayout->addWidget(form.m_toolWidget);
    form.m_ChartArea = curves::chartArea(form.centralwidget, chart, chartName, width, 294);
    form.verticalLayout->addWidget(form.m_ChartArea);
    setCentralWidget(form.centralwidget);

    // The tool bar starts empty; setUpParts fills it from the tool row, so it must exist by then.
    form.m_toolBar = new QToolBar(this);
    form.m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    form.m_toolBar->setWindowTitle(QStringLiteral("toolBar"));
    addToolBar(Qt::TopToolBarArea, form.m_toolBar);
}

QAction *CurveWindow::curveAction(const char *name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    // setUpParts checks every curve kind, which works only on a checkable action.
    a->setCheckable(true);
    a->setToolTip(text);
    return a;
}

// Keeps the pointers to form and chart without copying, so both must outlive their use by the
// slots. Call it once, after finishForm: it connects signals and adds choices, and a second call
// would double them.
void CurveWindow::setUpParts(curves::CurveForm *form, Qtitan::Chart *chart, const QList<QAction *> &curveKinds)
{
    m_form = form;
    m_chart = chart;
    connect(form->m_chkShowLabel, &QCheckBox::stateChanged, this, &CurveWindow::slotShowLabel);
    connect(form->m_chkShowLegend, &QCheckBox::stateChanged, this, &CurveWindow::slotShowLegend);
    connect(form->m_btnExportChart, &QToolButton::clicked, this, &CurveWindow::slotExportChart);
    connect(form->m_btnFilter, &QToolButton::clicked, this, &CurveWindow::slotFilter);
    connect(form->m_btnPreCal, &QToolButton::clicked, this, &CurveWindow::slotPreCal);

    curves::moveToolRow(form->m_toolWidget, form->m_toolBar, toolActions);
    // The emptied row leaves the layout; the tool bar shows its widgets.
    form->verticalLayout->removeWidget(form->m_toolWidget);
    form->m_toolWidget->hide();

    chart->appendTitle(new Qtitan::ChartTitle);
    chart->legend()->setVisible(true);

    // The curve type button is left out: it holds several kinds that are checked at the same time.
    for (InstantPopupButton *b :
         {form->m_btnCurveCate, form->m_btnQuantityType, form->m_btnDateType, form->m_btnComputeMode})
        b->setShowCheckedText(true);
    // The slots read these numbers back from the action's data. Each 1 matches the default of its
    // state field, and the date types match ByMonth, ByWeek and ByDay.
    curves::addChoices(form->m_btnCurveCate, {{"曲线图", 1}, {"柱状图", 2}});
    curves::addChoices(form->m_btnComputeMode, {{"按工作日统计", 1}, {"按开始时间统计", 2}});
    curves::addChoices(form->m_btnQuantityType, {{"累计值", 1}, {"当前值", 2}});
    curves::addChoices(form->m_btnDateType, {{"按月", 1}, {"按周", 2}, {"按日", 3}});
    for (QAction *a : curveKinds) {
        form->m_btnCurveType->addAction(a, 0);
        // Checking an action in code does not emit triggered, so no redraw starts while the window
        // is being set up.
        a->setChecked(true);
        connect(a, &QAction::triggered, this, &CurveWindow::slotUpdateCurve);
    }
    // Through the menus: they also report actions triggered while closed.
    connect(form->m_btnCurveCate->menu(), &QMenu::triggered, this, &CurveWindow::slotCurveCate);
    connect(form->m_btnDateType->menu(), &QMenu::triggered, this, &CurveWindow::slotDateType);
    connect(form->m_btnQuantityType->menu(), &QMenu::triggered, this, &CurveWindow::slotQuantityType);
    connect(form->m_btnComputeMode->menu(), &QMenu::triggered, this, &CurveWindow::slotComputeMode);
}

void CurveWindow::hideToolBars(bool hide)
{
    // The row's widgets live in the tool bar since construction.
    m_form->m_toolBar->setVisible(!hide);
    // Draws at once instead of waiting for the event loop, so the change is on screen when the
    // call returns.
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

// Takes the first range it finds: the one already shown, then the schedule's for the current cost
// source, then today as both start and end. Only rangeStart is tested, so whoever sets it must set
// rangeEnd too.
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

// Choosing a range leaves the total curve. A hidden window only stores the range and does not
// draw.
void CurveWindow::slotTimeLineScope(const QDate &startDate, const QDate &endDate)
{
    totalCurve = false;
    rangeStart = startDate;
    rangeEnd = endDate;
    if (isVisible())
        redraw();
}

// Like the other choice slots, this stores the number carried by the action and redraws everything
// from the state.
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
    m_form->m_btnComputeMode->setText(ac->text());
    // Equal minimum and maximum fix the button's width; the base width passed on is 117 for mode 1
    // and 129 for the other mode with its longer text.
    const int width = curves::computeModeWidth(m_form->m_btnComputeMode, computeMode == 1 ? 117 : 129);
    m_form->m_btnComputeMode->setMinimumWidth(width);
    m_form->m_btnComputeMode->setMaximumWidth(width);
    redraw();
}

void CurveWindow::slotUpdateCurve()
{
    redraw();
}

// Reaches only the series now in the chart; series added later are not touched by this call.
void CurveWindow::slotShowLabel()
{
    const bool on = m_form->m_chkShowLabel->isChecked();
    for (Qtitan::AbstractSeries *s : m_chart->series())
        s->label()->setVisible(on);
}

void CurveWindow::slotShowLegend()
{
    m_chart->legend()->setVisible(m_form->m_chkShowLegend->isChecked());
}

void CurveWindow::slotExportChart()
{
    const QString path = curves::askSaveFileName(this, QStringLiteral("导出") + m_chartName, m_chartName,
                                                 QStringLiteral("PNG(*.png)"));
    if (path.isEmpty())
        return;
    // The write is checked: success is reported only for a written file.
    if (m_chart->exportToFile(path))
        showInformation(QStringLiteral("导出成功"));
    else
        showInformation(QStringLiteral("导出失败"));
}

// The caller deletes the dialog, so an override must return one made with new.
TimeFilterWgt *CurveWindow::makeTimeFilter(const QDate &start, const QDate &end)
{
    return new TimeFilterWgt(start, end, this);
}

void CurveWindow::slotFilter()
{
    QDate start, end;
    proposedFilterRange(start, end);
    // Deleted on leaving the slot; without the owner each dialog would live on as a child until
    // the window closes.
    const std::unique_ptr<TimeFilterWgt> dlg(makeTimeFilter(start, end));
    if (dlg->exec() != QDialog::Accepted)
        return;
    // Reached only after acceptance, so cancelling leaves the range and the total curve as they
    // were.
    totalCurve = false;
    rangeStart = dlg->startDate();
    rangeEnd = dlg->endDate();
    redraw();
}

// Catches std::exception and what derives from it; anything else passes through. The result lets
// the caller skip work that depends on the step.
bool CurveWindow::guarded(const QString &caption, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        showWarning(caption + QStringLiteral(": ") + curves::failureText(e), this);
        return false;
    }
}

void CurveWindow::preCalcFromRelations(const RelationStep &step)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable schedule = project->table(QStringLiteral("schedule"));
    // A missing schedule table counts as no tasks, so both cases end at once with the finished
    // message.
    const QVTRecordList tasks = schedule.isNull()
                                    ? QVTRecordList::create()
                                    : schedule.createRecordList(CurrentSchedulePlan::instance()->filterText());
    if (tasks.isEmpty()) {
        showInformation(QStringLiteral("预计算完成!"));
        return;
    }
    EngineProgress progress;
    progress.start(QStringLiteral("正在预计算..."), tasks.count());
    // The step runs synchronously, and its exceptions pass to the caller without the finished
    // message; guarded can turn them into a warning.
    step(tasks, project->costTable(QStringLiteral("xbq_bqitem_edo_relation")),
         project->costTable(QStringLiteral("xbq_bqitem_bar_relation")), MirelEdoManager::instance(), &progress);
    progress.close();
    showInformation(QStringLiteral("预计算完成!"));
}

// Sets the width as well as the height, so a resize or a new show undoes the wheel zoom. An area
// 294 high gives a chart of 279.
void CurveWindow::fitChart()
{
    m_chart->setFixedSize(m_form->m_ChartArea->width(), m_form->m_ChartArea->height() - 15);
}

void CurveWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitChart();
}

void CurveWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    fitChart();
    // Tested on each show, not just the first: the pre-calculation runs again as long as
    // needPreCal stays set. The chart is fitted before it.
    if (costSource == 1 && needPreCal)
        slotPreCal();
}

void CurveWindow::wheelEvent(QWheelEvent *event)
{
    // Falls back from the window's screen to the primary one and then to the window's own width,
    // so the zoom limit has a width to work with.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : width();
    const int now = m_chart->width();
    const int next = curves::zoomedWidth(now, event->angleDelta().y(), screenWidth, width(), m_zoomLimit);
    // Only the width changes; the height stays as fitChart set it.
    if (next != now)
        m_chart->setFixedWidth(next);
    event->accept();
}
