#pragma once
// The fund curve window of the 4D simulation: planned, real and
// real-minus-planned fund per month, week or day in 万元, as lines or bars,
// from the program's own engine (source 1) or the cost model's relations
// (source 2), with the other-fee bars, the hand-kept capital curve, the
// summary lists, the fund detail and the picture export.
#include "CostData.h"
#include "FundSummary.h"

#include "CurveShell.h"

#include <QDate>
#include <QMap>
#include <QVTRecordList.h>

#include <memory>

class InstantPopupButton;
class PXMScheduleChartCalcToolkit;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace Qtitan {
class Chart;
}

struct CostCurveForm : curves::CurveForm
{
    Qtitan::Chart *m_costChart = nullptr;
    QLabel *m_lblCurveSetting = nullptr;
    QComboBox *m_cbxCurveSetting = nullptr;
    QToolButton *m_btnCostSummaryList = nullptr;
    QToolButton *m_btnCostDetail = nullptr;
    QAction *m_acPlanCurve = nullptr;
    QAction *m_acRealCurve = nullptr;
    QAction *m_acPlanRealCurve = nullptr;
};

class CostCurve : public CurveWindow
{
    Q_OBJECT
public:
    explicit CostCurve(QWidget *parent = nullptr);
    ~CostCurve() override;

    // Entry points of the 4D window.
    void setCostSource(int source);
    void redraw() override;

    void clearSummaryTable();
    bool preCalculate();
    void ensurePreCalculated();
    void setCurveSettingIndex(int index);

    // Own engine (source 1).
    void recalcCurve();
    void refreshCurve(const QDate &from, const QDate &to, bool rebuild);
    void fillFundCurve(const QDate &from, const QDate &to, bool rebuild);
    void fillOtherFeeChart(const QDate &from, const QDate &to, bool rebuild);
    void fillCapitalCurve(const QDate &from, const QDate &to);
    void showFundSummaryList();
    void preCalcQuantityCost();
    void showTotalCurve();
    // Cost data (source 2).
    void preCalcCostData();
    QVTRecordList scheduleRecordsInRange();
    void drawCostDataCurve();
    void drawCostDataHistogram();

    CostCurveForm *form() const { return ui.get(); }
    PXMScheduleChartCalcToolkit *toolkit() const { return calcToolkit.get(); }

    // The window's state, read and written by the chart builders.
    TaskElements taskElements;
    PeriodValues periodValues;
    int curveSetting = 0;

public slots:
    void slotCostSummary();
    void slotCostSummaryList();
    void slotDetail();
    void slotPreCal() override;
    void slotCurveSetting(int index);

private:
    void buildForm();
    curves::CurveChoice curveChoice() const;
    void drawLines(const curves::CurvePoints &points, const QString &unitSuffix);
    void drawBars(const curves::CurvePoints &points);
    void drawSeries(const curves::CurvePoints &points, const QString &unitSuffix, bool bars);
    // Runs a pre-calculation; a failure is shown, not thrown.
    void guardedPreCalculate();

    std::unique_ptr<CostCurveForm> ui;
    std::unique_ptr<PXMScheduleChartCalcToolkit> calcToolkit;
};
