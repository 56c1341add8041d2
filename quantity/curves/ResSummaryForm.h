#pragma once
// The concrete and rebar summary list of the resource curve: per period
// and resource the planned and real quantities, running totals and
// differences, with an Excel export.
#include "ConcreteRebar.h"

#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class ResSummaryForm : public QDialog
{
    Q_OBJECT
public:
    explicit ResSummaryForm(QWidget *parent = nullptr);
    ~ResSummaryForm() override;

    void initModel();
    void fillConcreteRebarSummary(PeriodQuantityMap totals);

    QVTTable table() const { return m_table; }
    QVTTableView *grid() const { return m_grid; }

public slots:
    void excelExport();

private:
    void initUi();

    QVTTable m_table;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_gridModel = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTModel m_model;
};
