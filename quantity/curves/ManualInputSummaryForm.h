/*
 * Declares the dialog over the project's capital_summary table, which joins a sorted view, a grid
 * on that view and a handler for typed plan amounts. The slots that change rows bring the month
 * range up to date and then the totals.
 */
#pragma once
// The hand-kept capital summary: one row per month of capital_summary,
// plan amounts typed in 万元, real amounts from the contract measurements,
// running totals and balances kept current.
#include <QDate>
#include <QDialog>
#include <QVTTable.h>
#include <QVTView.h>

#include <memory>

class IQVTField;
class QGridLayout;
class QHBoxLayout;
class QToolButton;
class QVTAfterUpdateFieldEventHandler;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class ManualInputSummaryForm : public QDialog
{
    Q_OBJECT
public:
    explicit ManualInputSummaryForm(QWidget *parent = nullptr);
    ~ManualInputSummaryForm() override;

    QVTTableView *tableView() const { return m_tableView; }
    QVTTable table() const { return m_table; }
    QDate firstMonth() const { return m_firstMonth; }
    QDate lastMonth() const { return m_lastMonth; }
    QToolButton *addButton() const { return m_btnAdd; }
    QToolButton *deleteButton() const { return m_btnDelete; }
    QToolButton *exportButton() const { return m_btnExport; }
    QToolButton *setTimeButton() const { return m_btnSetTime; }

public slots:
    void slotsAdd();
    void slotsDelete();
    void slotsExcelExport();
    void slotsSetTime();

private:
    void init();
    void initGrid();
    void initRows();
    void createPlanMonths();
    void refreshRealAmounts();
    void setViewFilterAndSort(const QString &filter, const QString &sort);
    void takeMonthsFromView();
    // Appends without looking for an existing row of the month and leaves the totals stale, so
    // callers check first where needed and call recomputeTotals afterwards.
    void appendMonth(const QDate &month);
    // Running totals, with the plan handler off.
    void recomputeTotals();
    void onPlanAmountChanged(IQVTField *field, bool flag);
    double realAmount(const QDate &day) const;

    QWidget *layoutWidget;
    QGridLayout *gridLayout;
    QHBoxLayout *horizontalLayout;
    QToolButton *m_btnAdd;
    QToolButton *m_btnDelete;
    QToolButton *m_btnExport;
    QToolButton *m_btnSetTime;
    QVTTableView *m_tableView;
    QVTTable m_table;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_sourceModel = nullptr;
    // Both planned dates stay invalid when the schedule has no valid ones.
    QDate m_planStart;
    QDate m_planEnd;
    // The two ends of the month range, which slotsSetTime passes to its dialog as starting values.
    QDate m_firstMonth;
    QDate m_lastMonth;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_planHandler;
    // Kept sorted by schedule_date, because its first and last records supply the month range.
    QVTView m_view;
};
