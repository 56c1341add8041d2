/*
 * Lists the concrete and rebar totals per period in a grid with an Excel export. The model is
 * created before the grid, whose view is taken from its table, and fillConcreteRebarSummary then
 * loads the rows and refreshes the grid.
 */
#include "ResSummaryForm.h"

#include "CostDetailRows.h"
#include "CurveGrid.h"
#include "CurveShell.h"

#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

ResSummaryForm::ResSummaryForm(QWidget *parent) : QDialog(parent)
{
    initModel();
    initUi();
}

ResSummaryForm::~ResSummaryForm() = default;

void ResSummaryForm::initModel()
{
    // Creates the model once, so the table behind the grid is not swapped by a repeated call.
    if (m_model.isNull())
        m_model = curves::createConcreteRebarSummaryModel(&m_table);
}

void ResSummaryForm::initUi()
{
    QVBoxLayout *layout = curves::curveDialogLayout(this, QStringLiteral("汇总列表"), QSize(900, 600));
    curves::addExportToolBar(this, layout, [this] { excelExport(); });
    curves::buildCurveGrid(this, QStringLiteral(":/Res/KQZ/Sim4D/ResSummary.KQZ"), m_table.createView(), m_source,
                           m_gridModel, m_grid);
    layout->addWidget(m_grid);
}

// Takes the map by value and moves it on, so a caller that still needs its totals passes a copy.
void ResSummaryForm::fillConcreteRebarSummary(PeriodQuantityMap totals)
{
    curves::fillConcreteRebarSummary(m_table, std::move(totals));
    m_source->refresh();
}

void ResSummaryForm::excelExport()
{
    curves::askAndExportGrid(this, m_grid, QStringLiteral("导出汇总数据"), QStringLiteral("施工模拟_汇总列表"),
                             QStringLiteral("Excel 文件(*.xls)"), QStringLiteral("汇总列表"));
}
