/*
 * Shows the fund detail in a dialog: an empty detail table is created first, a tree grid is built
 * on its view, and the rows come later when a curve window hands over its tasks, relation entries,
 * range and modes. The row work itself is done by curves::fillDetailRows; this side then refreshes
 * the source and sorts and collapses the grid.
 */
#include "CostDetail.h"

#include "CostCurve.h"
#include "CostDetailRows.h"
#include "CurveGrid.h"
#include "CurveShell.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

CostDetail::CostDetail(QWidget *parent) : QDialog(parent)
{
    createDataTable();
    QVBoxLayout *layout = curves::curveDialogLayout(this, QStringLiteral("资金明细"), QSize(1150, 600));
    QToolBar *bar = curves::addExportToolBar(this, layout, [this] { excelExport(); });
    bar->addWidget(new QLabel(
        QStringLiteral("说明：计划(实际)资金=清单合价*占比(预算工程量/清单工程量)*切割比例/计划(实际)天数"), bar));
    curves::buildCurveGrid(this, QStringLiteral(":/Res/KQZ/Sim4D/CostDetail.KQZ"), m_table.createView(), m_source,
                           m_gridModel, m_grid);
    layout->addWidget(m_grid);
}

CostDetail::~CostDetail() = default;

void CostDetail::createDataTable()
{
    m_model = curves::createDetailModel(&m_table);
}

void CostDetail::fillFromCostData(CostCurve *curve)
{
    curves::DetailInput input;
    input.tasks = curve->scheduleRecordsInRange();
    // With no tasks in range the table and grid stay as they are.
    if (input.tasks.isEmpty())
        return;
    // Passed as a pointer, not copied, so the curve has to stay alive until the rows are filled.
    input.taskElements = &curve->taskElements;
    input.rangeStart = curve->rangeStart;
    input.rangeEnd = curve->rangeEnd;
    input.computeMode = curve->computeMode;
    input.dateType = curve->dateType;
    input.floorPrefix = curves::projectFloorPrefix();
    curves::fillDetailRows(m_table, input);
    m_source->refresh();
    m_grid->sortByColumn(0, Qt::AscendingOrder);
    m_grid->collapseAll();
}

void CostDetail::excelExport()
{
    curves::askAndExportGrid(this, m_grid, QStringLiteral("导出资金明细"), QStringLiteral("施工模拟_资金明细列表"),
                             QStringLiteral("Excel 文件(*.xls)"), QStringLiteral("资金明细"));
}
