/*
 * Shows period values as a grid of rows with running sums. The constructor creates the table and
 * binds the grid to a view of it; fillFromPeriodValues later appends the rows and refreshes the
 * data source, and the tool bar's export works on the same grid.
 */
#include "ScheduleSummaryForm.h"

#include "CostDetailRows.h"
#include "CurveGrid.h"
#include "CurveShell.h"

#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>

ScheduleSummaryForm::ScheduleSummaryForm(QWidget *parent) : QDialog(parent)
{
    // The table has to exist first, because the grid below is built on a view of it.
    createDataTable();
    QVBoxLayout *layout = curves::curveDialogLayout(this, QStringLiteral("汇总列表"), QSize(810, 600));
    curves::addExportToolBar(this, layout, [this] { excelExport(); });
    curves::buildCurveGrid(this, QStringLiteral(":/Res/KQZ/Sim4D/CostSummary.KQZ"), m_table.createView(), m_source,
                           m_gridModel, m_grid);
    layout->addWidget(m_grid);
}

ScheduleSummaryForm::~ScheduleSummaryForm() = default;

void ScheduleSummaryForm::createDataTable()
{
    m_model = curves::createSummaryModel(&m_table);
}

void ScheduleSummaryForm::fillFromPeriodValues(const PeriodValues &values)
{
    QVTRecordList rows = QVTRecordList::create();
    double plan = 0.0, real = 0.0, offset = 0.0;
    // The running sums depend on this key order. Periods of (10, 12) and (5, 4) give offsets 2 and
    // -1, and totals of 15, 16 and 1 on the second row.
    for (const QString &key : curves::orderedPeriodKeys(values)) {
        const QPair<double, double> v = values.value(key);
        plan += v.first;
        real += v.second;
        offset += v.second - v.first;
        QVTRecord r = m_table.newRecord();
        r.setAsString(QStringLiteral("NodeText"), key);
        r.setAsString(QStringLiteral("Unit"), QStringLiteral("万元"));
        r.setAsFloat(QStringLiteral("PValue"), v.first);
        r.setAsFloat(QStringLiteral("RValue"), v.second);
        r.setAsFloat(QStringLiteral("ValueOffset"), v.second - v.first);
        r.setAsFloat(QStringLiteral("PTotalValue"), plan);
        r.setAsFloat(QStringLiteral("RTotalValue"), real);
        r.setAsFloat(QStringLiteral("TValueOffset"), offset);
        rows.add(r);
    }
    // Rows are added to those already in the table, while the sums start from zero on each call.
    m_table.append(rows);
    if (m_source)
        m_source->refresh();
}

void ScheduleSummaryForm::excelExport()
{
    curves::askAndExportGrid(this, m_grid, QStringLiteral("导出汇总数据"), QStringLiteral("施工模拟_汇总列表"),
                             QStringLiteral("Excel 文件(*.xls)"), QStringLiteral("汇总列表"));
}
