#pragma once
// The summary list of the cost-data curve: the plan, real and difference
// amounts per period with their running sums, with an Excel export.
#include "CostData.h"

#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class ScheduleSummaryForm : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleSummaryForm(QWidget *parent = nullptr);
    ~ScheduleSummaryForm() override;

    void createDataTable();
    void fillFromPeriodValues(const PeriodValues &values);

    QVTTable table() const { return m_table; }
    QVTTableView *grid() const { return m_grid; }

public slots:
    void excelExport();

private:
    QVTTable m_table;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_gridModel = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTModel m_model;
};
