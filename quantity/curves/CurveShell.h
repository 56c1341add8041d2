#pragma once
// What the curve windows share: the window frame with the state and slots
// of the common tool row, the tool row moved into the tool bar (each widget
// shown or hidden through its action), the horizontal wheel zoom of the
// chart, the save-file question with a hook for unattended runs, the grid
// exports that report a failed write, and the text of a failure for a
// message.
#include <QDate>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <exception>
#include <functional>

class EdoManager;
class EngineProgress;
class InstantPopupButton;
class KRVTableView;
class QAction;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QScrollArea;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TimeFilterWgt;

namespace Qtitan {
class Chart;
}

namespace curves {

// Moves every widget of the row's layout, in order, into the tool bar;
// the map receives each widget's action.
void moveToolRow(QWidget *row, QToolBar *bar, QMap<QWidget *, QAction *> &actions);
// Through the widget's action; a widget without one is left alone.
void setToolWidgetVisible(const QMap<QWidget *, QAction *> &actions, QWidget *widget, bool visible);
bool toolWidgetShown(const QMap<QWidget *, QAction *> &actions, QWidget *widget);

// The chart width after one wheel step: ×1.2 forward unless wider than
// limit screen widths, ÷1.2 backward unless not wider than the window;
// cut to a whole number.
int zoomedWidth(int width, int delta, int screenWidth, int windowWidth, int limit = 50);

// The answer to a save-file question ("" when cancelled). A hook set for
// tests and unattended runs answers instead of the file dialog.
using SaveFileHook = std::function<QString(const QString &caption, const QString &proposed, const QString &filter)>;
void setSaveFileHook(SaveFileHook hook);
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

// Writes the grid as a workbook under the title; a failed write is shown
// as "导出失败" with the reason. True when written.
bool exportGridWorkbook(QWidget *parent, KRVTableView *grid, const QString &path, const QString &title);
// Asks for the file (caption, proposed name, filter) and writes the grid
// there as exportGridWorkbook does; nothing when cancelled.
void askAndExportGrid(QWidget *parent, KRVTableView *grid, const QString &caption, const QString &proposed,
                      const QString &filter, const QString &title);

// The reason of a failure for a message: the table engine's own message
// (its what() is only a fixed tag) when it has one, else what().
QString failureText(const std::exception &e);

// The widgets that every curve window's form has.
struct CurveForm {
    QWidget *centralwidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *m_toolWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    InstantPopupButton *m_btnCurveCate = nullptr;
    InstantPopupButton *m_btnCurveType = nullptr;
    QFrame *line_4 = nullptr;
    InstantPopupButton *m_btnComputeMode = nullptr;
    InstantPopupButton *m_btnQuantityType = nullptr;
    InstantPopupButton *m_btnDateType = nullptr;
    QFrame *line_2 = nullptr;
    QToolButton *m_btnExportChart = nullptr;
    QToolButton *m_btnCostSummary = nullptr;
    QFrame *line = nullptr;
    QToolButton *m_btnFilter = nullptr;
    QCheckBox *m_chkShowLabel = nullptr;
    QCheckBox *m_chkShowLegend = nullptr;
    QToolButton *m_btnPreCal = nullptr;
    QScrollArea *m_ChartArea = nullptr;
    QToolBar *m_toolBar = nullptr;
};

} // namespace curves

// The frame of the fund and resource curve windows: the shown range, the
// choices of the tool row (curve or bars, counting mode, summed or current
// value, period), the time filter, the picture export, the tool bar, the
// chart's fit and wheel zoom, and the pending pre-calculation of the first
// show.
class CurveWindow : public QMainWindow
{
    Q_OBJECT
public:
    // zoomLimit: how many screen widths the chart may grow to; chartName:
    // the proposed name of the exported picture, "导出" before it the
    // caption of the question.
    CurveWindow(int zoomLimit, const QString &chartName, QWidget *parent = nullptr);
    ~CurveWindow() override;

    void hideToolBars(bool hide);
    // While a video is recorded the frames show the chart alone.
    void setRecordingMode(bool recording) { hideToolBars(recording); }
    void setToolWidgetVisible(QWidget *widget, bool visible);
    bool toolWidgetShown(QWidget *widget) const;
    const QMap<QWidget *, QAction *> &toolWidgetActions() const { return toolActions; }
    // The range the time filter proposes.
    void proposedFilterRange(QDate &start, QDate &end) const;
    Qtitan::Chart *chart() const { return m_chart; }
    // Draws the series of the current choices; a failure is shown.
    virtual void redraw() = 0;

    // The window's state, read and written by the chart builders.
    QDate rangeStart;
    QDate rangeEnd;
    int curveCate = 1;
    int dateType = 1;
    int quantityType = 1;
    bool totalCurve = false;
    int computeMode = 1;
    int costSource = 0;
    bool needPreCal = true;

public slots:
    void slotTimeLineScope(const QDate &startDate, const QDate &endDate);
    void slotCurveCate(QAction *ac);
    void slotDateType(QAction *ac);
    void slotQuantityType(QAction *ac);
    void slotComputeMode(QAction *ac);
    void slotUpdateCurve();
    void slotShowLabel();
    void slotShowLegend();
    // Asks for a picture file and writes the chart there; tells whether
    // the write succeeded.
    void slotExportChart();
    // The time filter over the proposed range; an accepted range replaces
    // the shown one and redraws.
    void slotFilter();
    // The pre-calculation of the current cost source.
    virtual void slotPreCal() = 0;

protected:
    // Building the form, in this order: the frame; the tool row's widgets
    // (the kind's own between the shared groups); the chart area and the
    // tool bar.
    void beginForm(curves::CurveForm &form, const char *name, int width, int height);
    void addCurveButtons(curves::CurveForm &form);
    void addPeriodButtons(curves::CurveForm &form);
    void addOutputButtons(curves::CurveForm &form, const QString &preCalText);
    void finishForm(curves::CurveForm &form, Qtitan::Chart **chart, const char *chartName, int width);
    // A checkable curve kind with its text as tool tip.
    QAction *curveAction(const char *name, const QString &text);
    // Moves the tool row into the tool bar, titles the chart, fills the
    // choice buttons, adds the curve kinds (checked) and binds them all,
    // with the export, time filter and pre-calculation buttons.
    void setUpParts(curves::CurveForm *form, Qtitan::Chart *chart, const QList<QAction *> &curveKinds);
    // The time filter's dialog, child of this window.
    virtual TimeFilterWgt *makeTimeFilter(const QDate &start, const QDate &end);
    // Runs the step; a failure is shown with the caption, not thrown.
    bool guarded(const QString &caption, const std::function<void()> &step);
    // Fills a window's cache from the tasks of the current plan's filter,
    // the cost model's element and rebar relations and the model's
    // elements, and draws it.
    using RelationStep = std::function<void(const QVTRecordList &tasks, const QVTTable &elementRelations,
                                            const QVTTable &barRelations, EdoManager *elements,
                                            EngineProgress *progress)>;
    // The pre-calculation from the cost data: the step behind a progress
    // window, "预计算完成!" when done (at once when there is no task).
    void preCalcFromRelations(const RelationStep &step);
    void fitChart();
    void resizeEvent(QResizeEvent *event) override;
    // Fits the chart; with cost source 1 runs the pending pre-calculation.
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    curves::CurveForm *m_form = nullptr;
    Qtitan::Chart *m_chart = nullptr;
    QMap<QWidget *, QAction *> toolActions;
    int m_zoomLimit;
    QString m_chartName;
};
