/*
 * Shows a table in a dialog with a toolbar export. The view is created and sorted before the grid
 * is built on it, and the export later writes that same grid to a workbook under the path the user
 * picks.
 */
#include "PXMScheduleSummaryForm.h"

#include "CurveGrid.h"
#include "CurveShell.h"

#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>

PXMScheduleSummaryForm::PXMScheduleSummaryForm(const QVTTable &table, const QString &curveName, const QString &sortOrder,
                                               const QString &gridFile, QWidget *parent)
    : QDialog(parent), m_table(table), m_gridFile(gridFile), m_sortOrder(sortOrder), m_curveName(curveName)
{
    initUi();
}

PXMScheduleSummaryForm::~PXMScheduleSummaryForm() = default;

void PXMScheduleSummaryForm::initUi()
{
    QVBoxLayout *layout = curves::curveDialogLayout(this, QStringLiteral("资金汇总表"), QSize(810, 600));
    curves::addExportToolBar(this, layout, [this] { excelExport(); });
    // An empty sort order leaves the view in the order createView gives.
    QVTView view = m_table.createView();
    if (!m_sortOrder.isEmpty())
        view.sort(m_sortOrder);
    curves::buildCurveGrid(this, QStringLiteral(":/Consult/Res/KQZ/Sim4D/%1").arg(m_gridFile), view, m_source,
                           m_gridModel, m_grid);
    layout->addWidget(m_grid);
}

void PXMScheduleSummaryForm::excelExport()
{
    const QString path = curves::askSaveFileName(this, QStringLiteral("导出汇总数据"), proposedFileName(),
                                                 QStringLiteral("Excel文件(*.xls)"));
    // An empty path ends the export before anything is written.
    if (path.isEmpty())
        return;
    curves::exportGridWorkbook(this, m_grid, path, QStringLiteral("汇总列表"));
}
