/*
 * Shows the summed measure costs in a grid but owns none of the data: the tables, the SQL model
 * and the calculation belong to the bill page. A calculation runs there first, then the rows of
 * NoneSegMeasureCost are grouped into the emptied sum table that the grid views. applyDateRange
 * adds the grouped costs without model elements to that table, so it belongs after calculate or
 * clearResults. Refresh and date type changes are only announced by signals.
 */
#include "PXMSeniorQueryMeasureCostWidget.h"

#include "PXMSeniorQueryBillQuantityWgt.h"
#include "WindowHelpers.h"

#include <KRVCommon.h>
#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// The bill page must be complete and not null, since the grid's view is created on its sum table
// here. It is used through a plain pointer and not owned.
PXMSeniorQueryMeasureCostWidget::PXMSeniorQueryMeasureCostWidget(PXMSeniorQueryBillQuantityWgt *billPage,
                                                                 QWidget *parent)
    : PXMSeniorQueryResulteBaseWgt(parent), m_billPage(billPage)
{
    initBillQtyResources();
    setAutoFillBackground(true);
    m_toolBar = new QToolBar(tr("措施费用工具条"), this);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *lead = new QLabel;
    lead->setFixedWidth(10);
    m_toolBar->addWidget(lead);
    m_dateType = new QComboBox;
    m_dateType->addItems({tr("计划时间"), tr("实际时间")});
    m_dateTypeEntry = m_toolBar->addWidget(m_dateType);
    m_spacer = new QLabel;
    m_spacer->setFixedWidth(10);
    m_spacerEntry = m_toolBar->addWidget(m_spacer);
    m_exportAction = m_toolBar->addAction(tr("导出到 Excel"));
    m_refreshAction = m_toolBar->addAction(tr("刷新"));
    m_dateTypeEntry->setVisible(false);
    m_spacerEntry->setVisible(false);
    m_refreshAction->setVisible(false);

    m_grid = new QVTTableView(this);
    stackToolBarAndGrid(this, m_toolBar, m_grid);

    m_source = new QVTGridDataSource(this);
    m_source->setGridSettingFileName(QStringLiteral(":/Consult/Res/KQZ/Sim4D/BillQty/MeasureCost.KQZ"));
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_source);
    m_grid->setModel(m_model);
    m_grid->setTotalRowCount(1);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_source->setViews({m_billPage->measureCostSumTable().createView(QString(), QVTFilterRecordEvent(nullptr))});
    m_source->setActive(true);

    connect(m_exportAction, &QAction::triggered, this, &PXMSeniorQueryMeasureCostWidget::onExportCurrentTab);
    // Connected after the items are in, so filling the box emits no sigDateTypeChanged.
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryMeasureCostWidget::slotDateTypeIndexChanged);
    connect(m_refreshAction, &QAction::triggered, this, &PXMSeniorQueryMeasureCostWidget::slotDoCalc);
    setStale(false);
}

PXMSeniorQueryMeasureCostWidget::~PXMSeniorQueryMeasureCostWidget()
{
    // The view lets go of the model before the model is deleted.
    m_grid->setModel(nullptr);
    delete m_model;
}

// Appends and does not clear, which lets two sources share one sum table. The statement has to
// name its columns like the fields of that table, hence the alias MeasureCostID. The grid is
// refreshed after each append.
void PXMSeniorQueryMeasureCostWidget::appendGrouped(const QString &statement)
{
    m_billPage->measureCostSumTable().appendFrom(m_billPage->quantityModel().executeSQL(statement, false));
    refreshGridSource(m_source);
}

void PXMSeniorQueryMeasureCostWidget::loadMeasureCostSum()
{
    m_billPage->measureCostSumTable().clear();
    // Rows equal in all six grouped fields become one with their totals added: two of 100 and 250
    // give one of 350.
    appendGrouped(QStringLiteral(
        "select NoneSegMeasureCostID as MeasureCostID, \t\t\t\t\t\t\tBQItemID, \t\t\t\t\t\t\tCode, "
        "\t\t\t\t\t\t\tName, \t\t\t\t\t\t\tFeature, \t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\tType, "
        "\t\t\t\t\t\t\tCalcExpr, \t\t\t\t\t\t\tsum(Total) as Total, \t\t\t\t\t\t\tRemark "
        "\t\t\t\t\t\t\tFROM NoneSegMeasureCost \t\t\t\t\t\t\tgroup by Code, Name, Feature, Unit, Type, "
        "CalcExpr"));
}

// The load runs here too, so that the sum table and the grid follow the cleared state of the bill
// page.
void PXMSeniorQueryMeasureCostWidget::clearResults()
{
    m_billPage->clearResults();
    loadMeasureCostSum();
}

void PXMSeniorQueryMeasureCostWidget::calculate(const ElementSet *elements, const CalcOptions *options)
{
    m_billPage->calculate(elements, options);
    // The bill page has just been computed for the same input, so its tab need not compute again
    // when shown. If calculate throws, the mark stays.
    m_billPage->setStale(false);
    loadMeasureCostSum();
}

void PXMSeniorQueryMeasureCostWidget::clearNoModelResults()
{
    m_billPage->clearNoModelResults();
}

void PXMSeniorQueryMeasureCostWidget::applyDateRange(const QDate &start, const QDate &end)
{
    // The costs of the previous range go first; otherwise they would be grouped in again with the
    // new ones.
    m_billPage->noModelMeasureCostTable().clear();
    m_billPage->applyDateRange(start, end);
    // Grouped separately from the first source, so a cost found in both appears as two rows in the
    // sum, not as one added total.
    appendGrouped(QStringLiteral(
        "select ID as MeasureCostID, \t\t\t\t\t\t\t\t\tBQItemID, \t\t\t\t\t\t\t\t\tCode, "
        "\t\t\t\t\t\t\t\t\tName, \t\t\t\t\t\t\t\t\tFeature, \t\t\t\t\t\t\t\t\tUnit, "
        "\t\t\t\t\t\t\t\t\tType, \t\t\t\t\t\t\t\t\tCalcExpr, \t\t\t\t\t\t\t\t\tsum(Total) as Total, "
        "\t\t\t\t\t\t\t\t\tRemark \t\t\t\t\t\t\t\t\tFROM NoModelMeasureCost \t\t\t\t\t\t\t\t\tgroup by "
        "Code, Name, Feature, Unit, Type, CalcExpr"));
}

// Only this page's slot is disconnected, so the index changes without sigDateTypeChanged, which
// suits a choice that came from elsewhere.
void PXMSeniorQueryMeasureCostWidget::setDateTypeSilently(int index)
{
    disconnect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &PXMSeniorQueryMeasureCostWidget::slotDateTypeIndexChanged);
    m_dateType->setCurrentIndex(index);
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryMeasureCostWidget::slotDateTypeIndexChanged);
}

void PXMSeniorQueryMeasureCostWidget::setDateTypeVisible(bool visible)
{
    // The actions are switched because the tool bar shows and hides its widgets through them.
    m_dateTypeEntry->setVisible(visible);
    m_spacerEntry->setVisible(visible);
}

void PXMSeniorQueryMeasureCostWidget::showExportAction()
{
    m_exportAction->setVisible(true);
}

void PXMSeniorQueryMeasureCostWidget::slotDateTypeIndexChanged(int index)
{
    emit sigDateTypeChanged(index);
}

// Names this page as the one to calculate before the general request goes out; nothing is computed
// here.
void PXMSeniorQueryMeasureCostWidget::slotDoCalc()
{
    emit sigCalcQty(this);
    emit sigDoCalcQty();
}

bool PXMSeniorQueryMeasureCostWidget::exportGridToExcel(const QString &path, QString *error)
{
    return exportGridToWorkbook(m_grid, tr("措施费用"), path, error);
}

void PXMSeniorQueryMeasureCostWidget::onExportCurrentTab()
{
    exportGridAsked(this, m_grid, tr("措施费用"));
}
