/*
 * Fills the page's resource table from SQL over the calculated quantities and shows it in a grid.
 * A change of the combo or of a box runs the same sequence: clear the table, append the rows of
 * the chosen summary, then merge the resources without model elements by code. The order matters,
 * because loading appends without clearing and merging searches the rows already loaded. The table
 * belongs to the page, not to the dialog, so these steps change what the page holds. Units listed
 * as unsliced are rounded after loading and again after merging.
 */
#include "PXMSeniorQueryResQtyDlg.h"

#include "PXMSeniorQueryBillQuantityWgt.h"
#include "WindowHelpers.h"

#include <KRVCommon.h>
#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <SegmentShares.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// In this and the next three statements %1 takes the text of costTypeFilter(). MarketPrice is part
// of the grouping, so one code with two prices gives two rows here.
const QString kByResource = QStringLiteral(
    "select GroupType, \t\t\t\t\t\t\tCode, \t\t\t\t\t\t\tResType, \t\t\t\t\t\t\tCostType, \t\t\t\t\t\t\tName, "
    "\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\tsum(SliceQuantity) as Quantity, "
    "\t\t\t\t\t\t\tMarketPrice, \t\t\t\t\t\t\tsum(Total) as Total \t\t\t\t\t\t\tFROM ResQuantity "
    "\t\t\t\t\t\t\twhere  (%1)  \t\t\t\t\t\t\tgroup by Code, ResType, CostType, Name, Specification, Unit, "
    "MarketPrice");
// Sums Quantity, whereas the resource and floor statements sum SliceQuantity.
const QString kBySegment = QStringLiteral(
    "select SegmentID, \t\t\t\t\t\t\t\tGroupType, \t\t\t\t\t\t\t\tSpecialty, \t\t\t\t\t\t\t\tSegment, "
    "\t\t\t\t\t\t\t\tCode, \t\t\t\t\t\t\t\tResType, \t\t\t\t\t\t\t\tCostType, \t\t\t\t\t\t\t\tName, "
    "\t\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\t\tsum(Quantity) as Quantity, "
    "\t\t\t\t\t\t\t\tMarketPrice, \t\t\t\t\t\t\t\tsum(Total) as Total \t\t\t\t\t\t\t\tFROM ResQuantity "
    "\t\t\t\t\t\t\t\twhere  (%1)  \t\t\t\t\t\t\t\tgroup by SegmentID, \t\t\t\t\t\t\t\t\t\tCode, "
    "\t\t\t\t\t\t\t\t\t\tResType, \t\t\t\t\t\t\t\t\t\tCostType, \t\t\t\t\t\t\t\t\t\tName, "
    "\t\t\t\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\t\t\t\tMarketPrice");
const QString kByFloor = QStringLiteral(
    "select BuildingFloorID, \t\t\t\t\t\t\t\tGroupType,  \t\t\t\t\t\t\t\t(Floor) as BuildingFloor, "
    "\t\t\t\t\t\t\t\tCode, \t\t\t\t\t\t\t\tResType, \t\t\t\t\t\t\t\tCostType, \t\t\t\t\t\t\t\tName, "
    "\t\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\t\tsum(SliceQuantity) as Quantity, "
    "\t\t\t\t\t\t\t\tMarketPrice, \t\t\t\t\t\t\t\tsum(Total) as Total \t\t\t\t\t\t\t\tFROM ResQuantity "
    "\t\t\t\t\t\t\t\twhere  (%1)  \t\t\t\t\t\t\t\tgroup by BuildingFloorID, \t\t\t\t\t\t\t\t\t\tCode, "
    "\t\t\t\t\t\t\t\t\t\tResType, \t\t\t\t\t\t\t\t\t\tCostType, \t\t\t\t\t\t\t\t\t\tName, "
    "\t\t\t\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\t\t\t\tUnit, \t\t\t\t\t\t\t\t\t\tMarketPrice");
const QString kNoModel = QStringLiteral(
    "select GroupType, \t\t\t\t\t\t\t\t\tCode, \t\t\t\t\t\t\t\t\tResType, \t\t\t\t\t\t\t\t\tCostType, "
    "\t\t\t\t\t\t\t\t\tName, \t\t\t\t\t\t\t\t\tSpecification, \t\t\t\t\t\t\t\t\tUnit, "
    "\t\t\t\t\t\t\t\t\tsum(Quantity) as Quantity, \t\t\t\t\t\t\t\t\tMarketPrice, "
    "\t\t\t\t\t\t\t\t\tsum(Total) as Total \t\t\t\t\t\t\t\t\tFROM NoModelResource \t\t\t\t\t\t\t\t\twhere  "
    "(%1)  \t\t\t\t\t\t\t\t\tgroup by Code, ResType, CostType, Name, Specification, Unit, MarketPrice");

// One function shared by all dialogs and created on first use. While it is empty,
// roundUnslicedUnits() falls back to unslicedQuantityTypes().
std::function<QStringList()> &unitsSource()
{
    static std::function<QStringList()> source;
    return source;
}

} // namespace

void PXMSeniorQueryResQtyDlg::setUnslicedUnitsSource(std::function<QStringList()> source)
{
    unitsSource() = std::move(source);
}

// The parent must be a PXMSeniorQueryBillQuantityWgt: the cast gives null for any other widget,
// and m_page is dereferenced further down when the view is created.
PXMSeniorQueryResQtyDlg::PXMSeniorQueryResQtyDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      m_page(qobject_cast<PXMSeniorQueryBillQuantityWgt *>(parent))
{
    // Has to come before setGridSettingFileName() below, whose ":/" path can only be found once
    // the compiled-in resources are registered.
    initBillQtyResources();
    Q_ASSERT(m_page);
    resize(900, 600);
    setWindowTitle(tr("资源工程量"));
    setAutoFillBackground(true);

    m_toolBar = new QToolBar(tr("清单工程量工具条"), this);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->addWidget(new QLabel(tr("汇总方式：")));
    // Created without a parent because addWidget() hands it to the tool bar. The item order is the
    // summaryType of loadResources(): 0 resource, 1 flow segment, 2 floor.
    m_summary = new QComboBox;
    m_summary->addItems({tr("按资源汇总"), tr("按流水段汇总"), tr("按楼层汇总")});
    m_toolBar->addWidget(m_summary);
    m_labour = new QCheckBox(tr("人"));
    m_material = new QCheckBox(tr("材"));
    m_machine = new QCheckBox(tr("机"));
    for (QCheckBox *box : {m_labour, m_material, m_machine}) {
        box->setChecked(true);
        m_toolBar->addWidget(box);
    }
    m_export = m_toolBar->addAction(tr("导出工程量"));

    m_grid = new QVTTableView(this);
    stackToolBarAndGrid(this, m_toolBar, m_grid);

    m_source = new QVTGridDataSource(this);
    m_source->setGridSettingFileName(QStringLiteral(":/Consult/Res/KQZ/Sim4D/BillQty/ResQuantity.KQZ"));
    m_model = new QVTGridDataSourceModel(this);
    m_model->setDataSource(m_source);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view lies over the page's own table with an empty filter and no filter callback, so no
    // row is held back from the grid.
    m_source->setViews({m_page->resourceTable().createView(QString(), QVTFilterRecordEvent(nullptr))});
    m_source->setActive(true);

    // Connected only now because addItems() moves the combo from -1 to 0 and setChecked(true)
    // changes the boxes; with the slots attached, each of these would have started a query on a
    // half-built dialog.
    for (QCheckBox *box : {m_labour, m_material, m_machine})
        connect(box, &QCheckBox::stateChanged, this, &PXMSeniorQueryResQtyDlg::slotCheckStateChanged);
    connect(m_export, &QAction::triggered, this, &PXMSeniorQueryResQtyDlg::onExportCurrentTab);
    connect(m_summary, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryResQtyDlg::slotCurrentIndexChanged);
}

PXMSeniorQueryResQtyDlg::~PXMSeniorQueryResQtyDlg()
{
    // The grid is a child and outlives this body, so it lets go of the model before the model is
    // deleted. Deleting a child also takes it off the dialog's list, so it is not deleted a second
    // time.
    m_grid->setModel(nullptr);
    delete m_model;
}

// Joins one condition per box with "or". With only labour checked the result is
// "(IsHasRadio=false) and ((CostType = 1) or false or false)"; with no box checked all three are
// "false" and no row matches.
QString PXMSeniorQueryResQtyDlg::costTypeFilter(bool labour, bool material, bool machine)
{
    const QString no = QStringLiteral("false");
    return QStringLiteral("(IsHasRadio=false) and (%1 or %2 or %3)")
        .arg(labour ? QStringLiteral("(CostType = 1)") : no,
             material ? QStringLiteral("(CostType=2) or (CostType=5)") : no,
             machine ? QStringLiteral("(CostType=3) or (CostType=4)") : no);
}

QString PXMSeniorQueryResQtyDlg::costTypeFilter() const
{
    return costTypeFilter(m_labour->isChecked(), m_material->isChecked(), m_machine->isChecked());
}

void PXMSeniorQueryResQtyDlg::clearResult()
{
    m_page->resourceTable().clear();
}

void PXMSeniorQueryResQtyDlg::reload()
{
    loadResources(m_summary->currentIndex());
}

// Counts grid columns from 0 while colSettings() is asked for the number one higher, so grid
// column 3 reads setting 4. A missing setting or an empty identity leaves the grid unchanged.
void PXMSeniorQueryResQtyDlg::setGridColumnHidden(int gridColumn, bool hidden)
{
    const QVTGridSetting *s = m_source->gridSetting();
    const KRVColSetting *c = s ? s->colSettings(gridColumn + 1) : nullptr;
    if (c && !c->identity().isEmpty())
        m_grid->setColumnHiddenByIdentity(c->identity(), hidden);
}

// Appends the rows of one summary to the page's table and does not empty it first; callers that
// want a fresh result call clearResult() before.
void PXMSeniorQueryResQtyDlg::loadResources(int summaryType)
{
    const QString filter = costTypeFilter();
    const QVTGridSetting *s = m_source->gridSetting();
    // Shows every column again, since the previous summary may have hidden others: going from 0 to
    // 1 has to bring back columns 3 and 4. With a colCount() of 8, c runs from 0 to 6 and reaches
    // settings 1 to 7.
    for (int c = 0; s && c + 1 < s->colCount(); ++c)
        setGridColumnHidden(c, false);
    QString statement;
    QList<int> hidden;
    switch (summaryType) {
    case 0:
        statement = kByResource;
        hidden = {3, 4, 5};
        break;
    case 1:
        statement = kBySegment;
        hidden = {5};
        break;
    case 2:
        statement = kByFloor;
        hidden = {3, 4};
        break;
    // Any other index, such as the -1 of a combo without selection, leaves the statement empty:
    // nothing is appended and no column is hidden.
    default:
        break;
    }
    QVTTable resource = m_page->resourceTable();
    if (!statement.isEmpty())
        resource.appendFrom(m_page->quantityModel().executeSQL(statement.arg(filter), false));
    for (int c : hidden)
        setGridColumnHidden(c, true);
    // Rounds before the refresh, so that the grid reloads with whole quantities.
    roundUnslicedUnits();
    refreshGridSource(m_source);
    if (resource.recordCount() > 0)
        resource.sort(QStringLiteral("ResType"));
}

// Merges the resources of bills without model elements into the loaded rows, under the same box
// filter. A known code has its Quantity and Total raised, an unknown one becomes a new row.
void PXMSeniorQueryResQtyDlg::addNoModelResources()
{
    QVTTable resource = m_page->resourceTable();
    const QVTTable result = m_page->quantityModel().executeSQL(kNoModel.arg(costTypeFilter()), false);
    QVTRecordList added = QVTRecordList::create();
    for (int i = 0; i < result.recordCount(); ++i) {
        const QVTRecord n = result.records(i);
        const QString code = n.asString(QStringLiteral("Code"));
        // Matches by Code alone; price, unit and the other fields of the found row stay as they
        // are. A found quantity of 12.5 and a new one of 3 give 15.5.
        QVTRecord found = resource.locate(QStringLiteral("Code"), code);
        if (!found.isNull()) {
            found.setAsFloat(QStringLiteral("Quantity"),
                             n.asFloat(QStringLiteral("Quantity")) + found.asFloat(QStringLiteral("Quantity")));
            found.setAsFloat(QStringLiteral("Total"),
                             n.asFloat(QStringLiteral("Total")) + found.asFloat(QStringLiteral("Total")));
            continue;
        }
        QVTRecord r = resource.newRecord();
        r.setAsInteger(QStringLiteral("GroupType"), n.asInteger(QStringLiteral("GroupType")));
        r.setAsInteger(QStringLiteral("CostType"), n.asInteger(QStringLiteral("CostType")));
        for (const char *f : {"Code", "ResType", "Name", "Specification", "Unit"})
            r.setAsString(QLatin1String(f), n.asString(QLatin1String(f)));
        for (const char *f : {"Quantity", "MarketPrice", "Total"})
            r.setAsFloat(QLatin1String(f), n.asFloat(QLatin1String(f)));
        resource.append(r);
    }
    // Merging can make a rounded quantity fractional again: 2 plus 0.6 gives 2.6, which this
    // second pass turns into 3.
    roundUnslicedUnits();
    if (resource.recordCount() > 0)
        resource.sort(QStringLiteral("ResType"));
}

// Rounds Quantity in the rows whose unit is listed and leaves Total unchanged, so Total need not
// equal the rounded quantity times the price.
void PXMSeniorQueryResQtyDlg::roundUnslicedUnits()
{
    QStringList units = unitsSource() ? unitsSource()() : unslicedQuantityTypes();
    // A missing file reads as one empty unit; rows without unit stay as
    // they are.
    units.removeAll(QString());
    if (units.isEmpty())
        return;
    QVTTable resource = m_page->resourceTable();
    for (int i = 0; i < resource.recordCount(); ++i) {
        QVTRecord r = resource.records(i);
        // The unit must match exactly, including case. Adding 0.5 before floor() rounds halves up:
        // 2.4 becomes 2 and 2.5 becomes 3.
        if (units.contains(r.asString(QStringLiteral("Unit")), Qt::CaseSensitive))
            r.setAsFloat(QStringLiteral("Quantity"), std::floor(r.asFloat(QStringLiteral("Quantity")) + 0.5));
    }
}

// Qt reports an index change only when the index differs, so choosing the current summary again
// starts no query; reload() is there to load without a change.
void PXMSeniorQueryResQtyDlg::setSummaryType(int index, bool toolBarVisible)
{
    m_summary->setCurrentIndex(index);
    m_toolBar->setVisible(toolBarVisible);
}

void PXMSeniorQueryResQtyDlg::slotCurrentIndexChanged(int index)
{
    // Exceptions must not leave a slot, so the guard reports them. A failure after clearResult()
    // leaves the table with only the rows loaded up to then.
    runGuarded(this, [&] {
        clearResult();
        loadResources(index);
        addNoModelResources();
    });
}

// Ignores the state passed in, because costTypeFilter() reads all three boxes afresh.
void PXMSeniorQueryResQtyDlg::slotCheckStateChanged(int)
{
    runGuarded(this, [&] {
        clearResult();
        loadResources(m_summary->currentIndex());
        addNoModelResources();
    });
}

bool PXMSeniorQueryResQtyDlg::exportGridToExcel(const QString &path, QString *error)
{
    return exportGridToWorkbook(m_grid, tr("清单资源工程量"), path, error);
}

void PXMSeniorQueryResQtyDlg::onExportCurrentTab()
{
    exportGridAsked(this, m_grid, tr("清单资源工程量"));
}
