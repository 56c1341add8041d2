#include "PXMScheduleSummaryForm.h"

#include "CurveGrid.h"
#include "CurveShell.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>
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
    setWindowTitle(QStringLiteral("资金汇总表"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    resize(810, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 10);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *excel = bar->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/MatterTrack/ExportExcel.png")),
                                    QStringLiteral("导出Excel"));
    excel->setObjectName(QStringLiteral("excelExport"));
    connect(excel, &QAction::triggered, this, &PXMScheduleSummaryForm::excelExport);
    layout->addWidget(bar);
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
    if (path.isEmpty())
        return;
    curves::exportGridWorkbook(this, m_grid, path, QStringLiteral("汇总列表"));
}
