#pragma once
// The concrete and rebar detail of the resource curve: per period, bill
// item and element, planned and real concrete (m3) and rebar (kg), as a
// tree grid with an Excel export.
#include "CostDetailRows.h"

#include <QDialog>
#include <QVTModel.h>
#include <QVTTable.h>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class ResDetail : public QDialog
{
    Q_OBJECT
public:
    explicit ResDetail(QWidget *parent = nullptr);
    ~ResDetail() override;

    void initModel();
    // The rows of the tasks' entries, then sorted and collapsed; no tasks
    // leave the table empty and the view as it is.
    void fill(const QVTRecordList &tasks, const TaskResEntries &entries, const curves::DetailInput &input);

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
