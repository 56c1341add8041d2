/*
 * Shows the concrete and rebar detail rows in a modal grid and exports them to Excel. The
 * constructor creates the in-memory table and then the grid over a view of it; fill later writes
 * the rows and refreshes that grid. The caller fills the dialog before running it.
 */
#include "ResDetail.h"

#include "CurveGrid.h"
#include "CurveShell.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

ResDetail::ResDetail(QWidget *parent) : QDialog(parent)
{
    // The table must exist before initUi, which builds the grid's view from it.
    initModel();
    initUi();
}

ResDetail::~ResDetail() = default;

void ResDetail::initModel()
{
    // The check makes a repeated call harmless: a second model would replace m_table while the
    // grid still showed the old one.
    if (m_model.isNull())
        m_model = curves::createConcreteRebarDetailModel(&m_table);
}

void ResDetail::initUi()
{
    QVBoxLayout *layout = curves::curveDialogLayout(this, QStringLiteral("资源明细"), QSize(1285, 600));
    QToolBar *bar = curves::addExportToolBar(this, layout, [this] { excelExport(); });
    bar->setMinimumHeight(70);
    auto *rules = new QLabel(
        QStringLiteral("说明：计划(实际)混凝土(钢筋)=模型(钢筋)工程量*切割比例\n"
                       "混凝土判断规则：1.材质中含有砼或混凝土且清单关联表达式包含TJ或TTJ的;"
                       "2.构件类型是现浇板-结构(建筑)或螺旋板且清单关联表达式包含TF或TTF的;\n"
                       "3.构件类型是后浇带且清单关联表达式包含下列代码之一的(XJBHJDTJ,LHJDTJ,QHJDTJ,FBJCHJDTJ,"
                       "TJHJDTJ,JCLHJDTJ,ZDHJDTJ,LXBHJDTJ,QLHJDTJ,ZCTHJDTJ,LLHJDTJ);"),
        bar);
    // Wrapped so that it fits beside the action instead of folding away.
    rules->setWordWrap(true);
    rules->setMaximumWidth(1100);
    bar->addWidget(rules);
    // Sets the source, grid model and grid members, so the grid can be added to the layout only
    // afterwards.
    curves::buildCurveGrid(this, QStringLiteral(":/Res/KQZ/Sim4D/ResDetail.KQZ"), m_table.createView(), m_source,
                           m_gridModel, m_grid);
    layout->addWidget(m_grid);
}

void ResDetail::fill(const QVTRecordList &tasks, const TaskResEntries &entries, const curves::DetailInput &input)
{
    if (tasks.isEmpty())
        return;
    curves::fillConcreteRebarDetail(m_table, tasks, entries, input);
    // The grid has to pick up the new rows before they are sorted and collapsed.
    m_source->refresh();
    m_grid->sortByColumn(0, Qt::AscendingOrder);
    m_grid->collapseAll();
}

void ResDetail::excelExport()
{
    curves::askAndExportGrid(this, m_grid, QStringLiteral("导出资源明细"), QStringLiteral("施工模拟_资源明细列表"),
                             QStringLiteral("Excel 文件(*.xls)"), QStringLiteral("资源明细"));
}
