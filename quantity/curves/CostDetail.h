#pragma once
// The fund detail of the cost data: per period, bill item and element,
// the planned and real funds in yuan, as a tree grid with an Excel export.
#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class CostCurve;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class CostDetail : public QDialog
{
    Q_OBJECT
public:
    explicit CostDetail(QWidget *parent = nullptr);
    ~CostDetail() override;

    void createDataTable();
    // The rows of the window's tasks in range; then sorted and collapsed.
    void fillFromCostData(CostCurve *curve);

    QVTTable table() const { return m_table; }
    QVTTableView *grid() const { return m_grid; }
    QVTGridDataSource *gridSource() const { return m_source; }

public slots:
    void excelExport();

private:
    QVTTable m_table;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_gridModel = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTModel m_model;
};
