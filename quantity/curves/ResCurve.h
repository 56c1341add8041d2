#pragma once
// The resource curve window of the 4D simulation: planned and real
// resource quantities per month, week or day as lines or bars, from the
// program's own engine (source 1: the budget resources of the curve
// settings or the model's concrete and rebar) or the cost model's
// relations (source 2: concrete in m3, rebar in kg).
#include "ConcreteRebar.h"
#include "ResourcePeriodSummary.h"

#include "CurveShell.h"

#include <QDate>
#include <QMap>
#include <QVTRecordList.h>

#include <memory>

class InstantPopupButton;
class PXMScheduleChartCalcToolkit;
class PXMTrendCurveSettingForm;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QScrollArea;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class ResDetail;

namespace Qtitan {
class Chart;
}

struct ResCurveForm : curves::CurveForm
{
    QAction *m_acPlanConcrete = nullptr;
    QAction *m_acRealConcrete = nullptr;
    QAction *m_acPlanBar = nullptr;
    QAction *m_acRealBar = nullptr;
    QToolButton *m_acCurveSetting = nullptr;
    QComboBox *m_cbResType = nullptr;
    QToolButton *m_btnResSummaryList = nullptr;
    QToolButton *m_btnDetail = nullptr;
    Qtitan::Chart *m_resChart = nullptr;
};

class ResCurve : public CurveWindow
{
    Q_OBJECT
public:
    explicit ResCurve(QWidget *parent = nullptr);
    ~ResCurve() override;

    // Entry points of the 4D window.
    void setCostSource(int source);
    void redraw() override;

    void refreshCurve(const QDate &from, const QDate &to, bool rebuild);
    void clearResourceSummaries();
    bool preCalculate();
    void clearSeriesTables();

    // Own engine (source 1).
    void fillBudgetResourceCurve(const QDate &from, const QDate &to, bool rebuild);
    void fillModelResourceCurve(const QDate &from, const QDate &to, bool rebuild);
    void recalcCurve();
    void recalcScheduleSpan();
    void recalcWithResources();
    // The toolkit's resource pre-calculation, told to the user when done.
    void runResourcePreCalc();
    void showResourceSummaryList();
    // Cost data (source 2).
    void preCalcConcreteRebar();
    QVTRecordList curveTaskList();
    void drawConcreteRebarCurve();
    void fillConcreteRebarDetail(ResDetail *detail);

    ResCurveForm *form() const { return ui.get(); }
    PXMScheduleChartCalcToolkit *toolkit() const { return calcToolkit.get(); }
    PXMTrendCurveSettingForm *settingForm() const { return curveSettingForm; }

    // The window's state, read and written by the chart builders.
    TaskResEntries taskEntries;
    PeriodQuantityMap periodTotals;

public slots:
    void slotPreCal() override;
    void slotResSummary();
    void slotResSummaryList();
    void slotDetail();
    void slotResTypeChanged(int index);
    void slotDoCurveSetting();

protected:
    TimeFilterWgt *makeTimeFilter(const QDate &start, const QDate &end) override;

private:
    void buildForm();
    void drawSeries(const QVector<curves::ResourceSeries> &series, const QString &labelFormat);
    void showResourcePeriods(const QDate &from, const QDate &to);

    std::unique_ptr<ResCurveForm> ui;
    std::unique_ptr<PXMScheduleChartCalcToolkit> calcToolkit;
    PXMTrendCurveSettingForm *curveSettingForm = nullptr;
};
