#pragma once
// The bill-quantity tab of the bill-quantity window: the range's bill
// quantities summarised by a chosen kind with their norm items in a tree
// grid, the resources of one bill or of all, and the exports. The
// computing side lives in BillQuantityCalculation; this page holds the
// controls and delegates.
#include "PXMSeniorQueryResulteBaseWgt.h"

#include <BillQuantityCalculation.h>
#include <QuantityDB.h>

#include <QElapsedTimer>
#include <QModelIndex>

#include <memory>

class EngineProgress;
class QComboBox;
class SummaryFill;
class QDialog;
class QLabel;
class QToolBar;
class QVTGridDataSource;
class QVTGridDataSourceModel;

class PXMSeniorQueryBillQuantityWgt : public PXMSeniorQueryResulteBaseWgt
{
    Q_OBJECT
public:
    explicit PXMSeniorQueryBillQuantityWgt(QWidget *parent = nullptr);
    ~PXMSeniorQueryBillQuantityWgt() override;

    void calculate(const ElementSet *elements, const CalcOptions *options) override;
    void applyDateRange(const QDate &start, const QDate &end) override;
    QVTTableView *resultView() override { return m_grid; }
    void clearResults() override;
    void clearNoModelResults() override;

    void calcElementQuantities(const ElementSet &elements, const CalcOptions *options);
    void fillSummary(int kind);
    void updateActionStates(bool enabled);
    void setDateTypeSilently(int index);
    void setDateTypeVisible(bool visible);
    void setSummaryKind(int kind, bool toolBarVisible);
    void showExportAndRefresh();
    QString billIdField() const;
    static void assignGroupType(QVTRecord &row) { QuantityDB::assignGroupType(row); }

    // The results: a summary switch still under way is completed first.
    QVTModel quantityModel();
    QVTTable measureCostSumTable();
    QVTTable noModelMeasureCostTable();
    QVTTable resourceTable();
    QuantityDB &quantityDB();
    BillQuantityCalculation &calculation();

    // A summary switch fills the tables and builds the grid's rows over
    // several turns of the event loop, the result grid detached and the
    // tool bar and grid disabled; summaryReady follows. Every other call on the page's results
    // completes it at once first.
    bool isSummaryPending() const { return bool(m_pendingSummary); }
    void finishSummarySwitch();
    // The work of one turn in nanoseconds (15 ms; negative: back to that).
    static void setSummaryTurnBudget(qint64 ns);

    // The Excel writing step; false with the reason when it failed.
    bool exportGridToExcel(const QString &path, QString *error = nullptr);
    // The XML file of the BillQuantitySum rows; false with the reason.
    bool writeBillQuantityXml(const QString &path, QString *error = nullptr);
    // "B3:D7" for row 3, column 2 to row 7, column 4.
    static QString cellRange(int firstRow, int firstColumn, int lastRow, int lastColumn);

    QToolBar *toolBar() const { return m_toolBar; }
    QComboBox *dateTypeCombo() const { return m_dateType; }
    QComboBox *summaryCombo() const { return m_summary; }
    QComboBox *budgetTypeCombo() const { return m_budgetType; }
    QAction *currentBillResourcesAction() const { return m_curRes; }
    QAction *allResourcesAction() const { return m_allRes; }
    QAction *dateTypeEntry() const { return m_dateTypeEntry; }
    QDialog *usageDialog() const { return m_usageDialog; }
    QVTTableView *usageView() const { return m_usageGrid; }
    QVTGridDataSource *resultSource() const { return m_resultSource; }
    QVTGridDataSourceModel *resultModel() const { return m_resultModel; }
    QVTGridDataSource *usageSource() const { return m_usageSource; }

signals:
    void sigCalcQty(PXMSeniorQueryResulteBaseWgt *page);
    void sigDateTypeChanged(int index);
    // A summary switch has filled the tables and the grid shows them.
    void summaryReady(int kind);

public slots:
    void slotDoCalc();
    void slotCurrentIndexChanged(int index);
    void slotBQTypeChanged(int index);
    void slotDateTypeIndexChanged(int index);
    void slotOnBillSelectChanged(const QModelIndex &index);
    void onShowCurRes();
    void onShowAllRes();
    void onExportCurrentTab();
    void onExportBillQuantity();

private:
    void initUi();
    void initUsageDialog();
    void syncChoices();
    void applyActionStates();
    void hideColumnByCaption(const QString &caption, bool hidden);
    void startSummarySwitch(int kind);
    void summaryTurn(quint64 generation);
    void scheduleSummaryTurn(quint64 generation);
    void applyNoModelRows();
    void completeSummarySwitch();
    void abandonSummarySwitch();
    void setSummaryInput(bool enabled);

    QuantityDB m_db;
    BillQuantityCalculation m_calc;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_dateType = nullptr;
    QAction *m_dateTypeEntry = nullptr;
    QAction *m_spacerEntry = nullptr;
    QLabel *m_spacer = nullptr;
    QComboBox *m_summary = nullptr;
    QComboBox *m_budgetType = nullptr;
    QAction *m_curRes = nullptr;
    QAction *m_allRes = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTGridDataSource *m_resultSource = nullptr;
    QVTGridDataSourceModel *m_resultModel = nullptr;
    QVTTableView *m_usageGrid = nullptr;
    QVTGridDataSource *m_usageSource = nullptr;
    QVTGridDataSourceModel *m_usageModel = nullptr;
    QDialog *m_usageDialog = nullptr;
    std::unique_ptr<SummaryFill> m_pendingSummary;
    // The filled switch has added the range's bills without model elements.
    bool m_summaryRangeApplied = false;
    // When the switch began: its first turn works the rest of a turn.
    QElapsedTimer m_summaryStarted;
    bool m_firstSummaryTurn = false;
    std::unique_ptr<EngineProgress> m_summaryProgress;
    // Turns of an earlier switch see a newer number and stop.
    quint64 m_summaryGeneration = 0;
};
