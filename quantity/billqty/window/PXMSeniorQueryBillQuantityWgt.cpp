/*
 * Shows summed bill quantities and their norm items in a tree grid over the page's own tables, and
 * leaves the computing to m_calc after copying the combo box choices into it. Choosing another
 * summary kind refills the tables in short turns of the event loop: the grid is detached, the
 * tables fill, bills without model elements join, the grid rows are prepared, and then the grid is
 * attached again and summaryReady goes out. Calculations, exports and the table accessors first
 * call finishSummarySwitch, which does the remaining work at once. A generation number makes
 * queued turns of an ended switch do nothing.
 */
#include "PXMSeniorQueryBillQuantityWgt.h"

#include "PXMSeniorQueryResQtyDlg.h"
#include "WindowHelpers.h"

#include <EngineProgress.h>
#include <KRVMessages.h>
#include <SummaryFill.h>
#include <QVTFilterRecordEvent.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTViewInfo.h>

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *const kResultLayout = ":/Consult/Res/KQZ/Sim4D/BillQty/BillQuantity.KQZ";
const char *const kUsageLayout = ":/Consult/Res/KQZ/Sim4D/BillQty/UsageQuantity.KQZ";
// The work of one turn of a summary switch; the event loop runs in between.
constexpr qint64 kSummaryTurnNs = 15 * 1000 * 1000;
// One value for all pages in the process, changed through setSummaryTurnBudget.
qint64 s_summaryTurnNs = kSummaryTurnNs;

QLabel *spacerLabel()
{
    auto *l = new QLabel;
    l->setFixedWidth(10);
    return l;
}

// Keeps six significant digits, not six decimals: 1234.5678 becomes "1234.57".
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

// m_calc is built on m_db, so m_db must stay declared before it in the class. The callbacks may
// name m_usageSource before initUsageDialog creates it because they read the member only when
// m_calc calls them.
PXMSeniorQueryBillQuantityWgt::PXMSeniorQueryBillQuantityWgt(QWidget *parent)
    : PXMSeniorQueryResulteBaseWgt(parent), m_calc(m_db)
{
    initBillQtyResources();
    m_dateType = new QComboBox;
    m_summary = new QComboBox;
    m_calc.prompt = [this](const QString &text) { showPrompt(text, true, this); };
    m_calc.groupFilter = [this](const QString &filter) {
        // Node 0 belongs to the group view, the first one handed to the usage source, so the
        // filter chooses groups and not single usages.
        if (QVTViewNode *node = m_usageSource->viewNode(0)) {
            QVTView view = node->view();
            view.setFilter(filter);
        }
    };
    m_calc.columnHider = [this](const QString &caption, bool hidden) { hideColumnByCaption(caption, hidden); };
    initUi();
    initUsageDialog();
}

PXMSeniorQueryBillQuantityWgt::~PXMSeniorQueryBillQuantityWgt()
{
    // A switch still under way is dropped with the page (its turns are
    // queued on the page and go with it).
    m_pendingSummary.reset();
    m_summaryProgress.reset();
    // The grids go with their parents; the models over the data sources
    // go first so that no view reads a dying source.
    m_usageGrid->setModel(nullptr);
    m_grid->setModel(nullptr);
    delete m_usageModel;
    delete m_resultModel;
}

void PXMSeniorQueryBillQuantityWgt::initUi()
{
    setAutoFillBackground(true);
    m_toolBar = new QToolBar(tr("清单工程量工具条"), this);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_toolBar->addWidget(spacerLabel());
    m_dateType->addItems({tr("计划时间"), tr("实际时间")});
    // The action that addWidget returns is kept because a widget on a QToolBar is shown and hidden
    // through its action, not through the widget itself.
    m_dateTypeEntry = m_toolBar->addWidget(m_dateType);
    m_dateTypeEntry->setVisible(false);
    m_spacer = spacerLabel();
    m_spacerEntry = m_toolBar->addWidget(m_spacer);
    m_spacerEntry->setVisible(false);
    m_toolBar->addWidget(new QLabel(tr("汇总方式：")));
    // The order of the entries matters: the index is passed on unchanged as the summary kind, so
    // "按清单汇总" is 0 and "按楼层汇总" is 3.
    m_summary->addItems({tr("按清单汇总"), tr("按流水段汇总"), tr("按单体汇总"), tr("按楼层汇总")});
    m_toolBar->addWidget(m_summary);
    m_toolBar->addSeparator();
    // The budget type is hidden with its label, yet its index still goes into each calculation and
    // decides billIdField. It stays 0 until code changes it through budgetTypeCombo.
    m_toolBar->addWidget(new QLabel(tr("预算类型: ")))->setVisible(false);
    m_budgetType = new QComboBox;
    m_budgetType->addItems({tr("合同预算"), tr("成本预算")});
    m_toolBar->addWidget(m_budgetType)->setVisible(false);
    m_toolBar->addSeparator();
    m_exportAction = m_toolBar->addAction(QIcon(QStringLiteral(":/Consult/Res/Pic/BillQty/ExportExcel.png")),
                                          tr("导出工程量"));
    m_exportAction->setEnabled(false);
    m_refreshAction = m_toolBar->addAction(tr("刷新"));
    m_refreshAction->setVisible(false);
    m_curRes = m_toolBar->addAction(tr("当前清单资源量"));
    m_curRes->setEnabled(false);
    m_allRes = m_toolBar->addAction(tr("全部资源量"));
    m_allRes->setEnabled(false);

    m_grid = new QVTTableView(this);
    m_resultSource = new QVTGridDataSource(this);
    m_resultSource->setGridSettingFileName(QLatin1String(kResultLayout));
    m_resultModel = new QVTGridDataSourceModel(this);
    m_resultModel->setDataSource(m_resultSource);
    m_grid->setModel(m_resultModel);
    m_grid->setTotalRowCount(1);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QVTView sums = m_db.billQuantitySum.createView(QString(), QVTFilterRecordEvent(nullptr));
    const QVTView norms = m_db.normItemQuantitySum.createView(QString(), QVTFilterRecordEvent(nullptr));
    m_resultSource->setViews({sums, norms});
    // The bill sums form the root level (-1) and the norm items hang below view 0, matched by
    // equal BQItemSumID on both sides.
    m_resultModel->setViewInfos({QVTViewInfo(true, true, true, -1, sums),
                                 QVTViewInfo(false, true, true, 0, norms, QStringLiteral("BQItemSumID"),
                                             QStringLiteral("BQItemSumID"))});
    m_resultSource->setActive(true);

    stackToolBarAndGrid(this, m_toolBar, m_grid);

    // The connections come after the combo boxes are filled: adding items to an empty box moves
    // its index from -1 to 0 and would otherwise start a summary switch or a calculation during
    // construction.
    connect(m_refreshAction, &QAction::triggered, this, &PXMSeniorQueryBillQuantityWgt::slotDoCalc);
    connect(m_summary, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryBillQuantityWgt::slotCurrentIndexChanged);
    connect(m_budgetType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryBillQuantityWgt::slotBQTypeChanged);
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryBillQuantityWgt::slotDateTypeIndexChanged);
    connect(m_resultModel, &QVTDataSourceModel::currentChanged, this,
            &PXMSeniorQueryBillQuantityWgt::slotOnBillSelectChanged);
    connect(m_curRes, &QAction::triggered, this, &PXMSeniorQueryBillQuantityWgt::onShowCurRes);
    connect(m_allRes, &QAction::triggered, this, &PXMSeniorQueryBillQuantityWgt::onShowAllRes);
    connect(m_exportAction, &QAction::triggered, this, &PXMSeniorQueryBillQuantityWgt::onExportCurrentTab);
    setStale(false);
}

// Builds the resource dialog once; onShowCurRes refills and shows the same one each time. The
// usage source is not activated here, it is refreshed after the rows of a bill are in.
void PXMSeniorQueryBillQuantityWgt::initUsageDialog()
{
    m_usageDialog = new QDialog(this, Qt::Dialog | Qt::WindowCloseButtonHint);
    m_usageDialog->resize(900, 600);
    m_usageDialog->setWindowTitle(tr("当前清单资源量"));
    m_usageGrid = new QVTTableView(this);
    m_usageModel = new QVTGridDataSourceModel(this);
    m_usageSource = new QVTGridDataSource(this);
    m_usageSource->setGridSettingFileName(QLatin1String(kUsageLayout));
    m_usageModel->setDataSource(m_usageSource);
    m_usageGrid->setModel(m_usageModel);
    m_usageGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The starting filter lasts until m_calc sets another one through its groupFilter callback.
    const QVTView groups = m_db.usageGroup.createView(QStringLiteral("UsageGroupID = 0"), QVTFilterRecordEvent(nullptr));
    const QVTView usages = m_db.usage.createView(QString(), QVTFilterRecordEvent(nullptr));
    m_usageSource->setViews({groups, usages});
    m_usageModel->setViewInfos({QVTViewInfo(true, true, true, -1, groups),
                                QVTViewInfo(false, true, true, 0, usages, QStringLiteral("GroupType"),
                                            QStringLiteral("GroupType"), QStringLiteral("UsagePID"),
                                            QStringLiteral("UsageID"))});
    auto *layout = new QHBoxLayout(m_usageDialog);
    layout->setContentsMargins(5, 5, 5, 5);
    // The grid was created as a child of the page; adding it to the dialog's layout makes the
    // dialog its parent.
    layout->addWidget(m_usageGrid);
}

// m_calc does not see the controls, so this has to run before a call that depends on them. The
// indexes are copied as they are, for example date type 0 for planned and 1 for actual dates.
void PXMSeniorQueryBillQuantityWgt::syncChoices()
{
    m_calc.timeBasis = m_dateType->currentIndex();
    m_calc.summaryKind = m_summary->currentIndex();
    m_calc.budgetType = m_budgetType->currentIndex();
    m_calc.summableKeys = summableKeys();
}

void PXMSeniorQueryBillQuantityWgt::applyActionStates()
{
    const BillQuantityCalculation::ActionStates &s = m_calc.actionStates();
    m_curRes->setEnabled(s.currentBill);
    m_allRes->setEnabled(s.allResources);
    m_exportAction->setEnabled(s.exportQuantities);
}

// Here the caller decides about the two resource actions, while the export depends on whether
// there are bill rows. applyActionStates takes all three from m_calc instead.
void PXMSeniorQueryBillQuantityWgt::updateActionStates(bool enabled)
{
    m_curRes->setEnabled(enabled);
    m_allRes->setEnabled(enabled);
    m_exportAction->setEnabled(m_db.billQuantitySum.recordCount() > 0);
}

// An empty caption matches every column that has an identity, so one call can hide or show them
// all. Columns without an identity are skipped, since the grid hides by identity, and nothing
// happens while the layout has no title rows.
void PXMSeniorQueryBillQuantityWgt::hideColumnByCaption(const QString &caption, bool hidden)
{
    const QVTGridSetting *s = m_resultSource->gridSetting();
    const KRVTitleRow *titles = s ? s->titleRows(0) : nullptr;
    if (!titles)
        return;
    for (int c = 0; c < s->colCount(); ++c) {
        const KRVTitleCell *cell = titles->cells(c);
        const QString identity = s->colSettings(c)->identity();
        if (identity.isEmpty())
            continue;
        if (caption.isEmpty() || (cell && cell->caption() == caption))
            m_grid->setColumnHiddenByIdentity(identity, hidden);
    }
}

void PXMSeniorQueryBillQuantityWgt::calculate(const ElementSet *elements, const CalcOptions *options)
{
    // Ending the switch first keeps its later turns from writing a summary over the new results.
    finishSummarySwitch();
    syncChoices();
    try {
        m_calc.calculate(elements, options);
    } catch (...) {
        // A failed calculation may have changed the states too, so the actions follow them before
        // the exception goes on to the caller.
        applyActionStates();
        throw;
    }
    applyActionStates();
}

// Unlike calculate, this leaves the enabled state of the actions as it was.
void PXMSeniorQueryBillQuantityWgt::calcElementQuantities(const ElementSet &elements, const CalcOptions *options)
{
    finishSummarySwitch();
    syncChoices();
    m_calc.calcElementQuantities(elements, options);
}

// Fills in one go, without turns or a summaryReady of its own. The kind is the caller's and may
// differ from the box, whose index syncChoices still stores in m_calc.
void PXMSeniorQueryBillQuantityWgt::fillSummary(int kind)
{
    finishSummarySwitch();
    syncChoices();
    m_calc.fillSummary(kind);
}

void PXMSeniorQueryBillQuantityWgt::applyDateRange(const QDate &start, const QDate &end)
{
    finishSummarySwitch();
    syncChoices();
    m_calc.applyDateRange(start, end);
    // With an invalid start or end the actions keep their state.
    if (start.isValid() && end.isValid())
        applyActionStates();
}

void PXMSeniorQueryBillQuantityWgt::clearResults()
{
    finishSummarySwitch();
    syncChoices();
    m_calc.clearResults();
}

void PXMSeniorQueryBillQuantityWgt::clearNoModelResults()
{
    finishSummarySwitch();
    syncChoices();
    m_calc.clearNoModelResults();
}

// Cuts only this page's slot off while the index changes, so sigDateTypeChanged is not emitted.
// Other receivers of the box's signal still hear the change.
void PXMSeniorQueryBillQuantityWgt::setDateTypeSilently(int index)
{
    disconnect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &PXMSeniorQueryBillQuantityWgt::slotDateTypeIndexChanged);
    m_dateType->setCurrentIndex(index);
    connect(m_dateType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PXMSeniorQueryBillQuantityWgt::slotDateTypeIndexChanged);
}

void PXMSeniorQueryBillQuantityWgt::setDateTypeVisible(bool visible)
{
    m_dateTypeEntry->setVisible(visible);
    m_spacerEntry->setVisible(visible);
}

// A new index goes through the box's signal and starts a switch in turns, so the results are not
// ready on return; wait for summaryReady or call finishSummarySwitch. The index already set emits
// nothing and refills nothing.
void PXMSeniorQueryBillQuantityWgt::setSummaryKind(int kind, bool toolBarVisible)
{
    m_summary->setCurrentIndex(kind);
    m_toolBar->setVisible(toolBarVisible);
}

void PXMSeniorQueryBillQuantityWgt::showExportAndRefresh()
{
    m_exportAction->setVisible(true);
    m_refreshAction->setVisible(true);
}

// Index 0 is the contract budget and uses the ht_ field; any other index takes the budget_ field.
QString PXMSeniorQueryBillQuantityWgt::billIdField() const
{
    return m_budgetType->currentIndex() == 0 ? QStringLiteral("ht_bqitem_id") : QStringLiteral("budget_bqitem_id");
}

// Computes nothing itself: it announces first which page wants a calculation and then that one is
// wanted. The receivers do the work.
void PXMSeniorQueryBillQuantityWgt::slotDoCalc()
{
    emit sigCalcQty(this);
    emit sigDoCalcQty();
}

void PXMSeniorQueryBillQuantityWgt::slotCurrentIndexChanged(int index)
{
    // When the start fails, the grid is already detached and the tool bar may be disabled, so
    // abandonSummarySwitch has to bring them back.
    if (!runGuarded(this, [&] { startSummarySwitch(index); }))
        abandonSummarySwitch();
}

QVTModel PXMSeniorQueryBillQuantityWgt::quantityModel()
{
    finishSummarySwitch();
    return m_db.model();
}

QVTTable PXMSeniorQueryBillQuantityWgt::measureCostSumTable()
{
    finishSummarySwitch();
    return m_db.measureCostSum;
}

QVTTable PXMSeniorQueryBillQuantityWgt::noModelMeasureCostTable()
{
    finishSummarySwitch();
    return m_db.noModelMeasureCost;
}

QVTTable PXMSeniorQueryBillQuantityWgt::resourceTable()
{
    finishSummarySwitch();
    return m_db.resource;
}

QuantityDB &PXMSeniorQueryBillQuantityWgt::quantityDB()
{
    finishSummarySwitch();
    return m_db;
}

BillQuantityCalculation &PXMSeniorQueryBillQuantityWgt::calculation()
{
    finishSummarySwitch();
    return m_calc;
}

void PXMSeniorQueryBillQuantityWgt::setSummaryInput(bool enabled)
{
    // The grid shows nothing while the tables fill (no rebuild from
    // half-filled tables) and takes them again in one build at the end.
    m_resultSource->setActive(enabled);
    // The summary box sits on this tool bar, so the user cannot choose another kind during a
    // switch. A call of setSummaryKind still can, and startSummarySwitch then replaces the running
    // one.
    m_toolBar->setEnabled(enabled);
    m_grid->setEnabled(enabled);
}

void PXMSeniorQueryBillQuantityWgt::startSummarySwitch(int kind)
{
    // The clock starts before the preparations so that their time is charged to the first turn.
    m_summaryStarted.start();
    m_firstSummaryTurn = true;
    syncChoices();
    // With switch 1 running, a second one raises the number to 2; the turn still queued with 1
    // then returns without work and without queueing another.
    const quint64 generation = ++m_summaryGeneration;
    // A switch still under way gives way to this one.
    m_pendingSummary.reset();
    m_summaryRangeApplied = false;
    // The grid has to be detached before the columns change and the tables fill.
    setSummaryInput(false);
    m_calc.showSummaryColumns(kind);
    m_pendingSummary = std::make_unique<SummaryFill>(m_db, kind);
    // A replaced switch leaves its progress display behind, and the new switch goes on with it
    // instead of starting a second one.
    if (!m_summaryProgress) {
        m_summaryProgress = std::make_unique<EngineProgress>();
        m_summaryProgress->start(tr("正在汇总清单工程量"), 0);
    }
    scheduleSummaryTurn(generation);
}

void PXMSeniorQueryBillQuantityWgt::setSummaryTurnBudget(qint64 ns)
{
    // Zero is accepted as a budget; only negative values bring back the 15 ms.
    s_summaryTurnNs = ns < 0 ? kSummaryTurnNs : ns;
}

void PXMSeniorQueryBillQuantityWgt::scheduleSummaryTurn(quint64 generation)
{
    // A zero timer lets the event loop handle waiting input and painting between turns. With the
    // page as its context, a queued turn is dropped when the page is destroyed.
    QTimer::singleShot(0, this, [this, generation] { summaryTurn(generation); });
}

// Does one step of the switch and queues the next, so the state lives in members between turns:
// the fill, the range flag and the prepared rows decide which step is due.
void PXMSeniorQueryBillQuantityWgt::summaryTurn(quint64 generation)
{
    if (generation != m_summaryGeneration || !m_pendingSummary)
        return;
    // The first turn gets what the switch's start left of a turn's work.
    qint64 budget = s_summaryTurnNs;
    if (m_firstSummaryTurn) {
        m_firstSummaryTurn = false;
        // If the start took 4 ms of 15, this turn gets 11 ms; if it took 20 ms, it gets 0. The
        // lower bound matters because a negative budget means no limit to run, as
        // finishSummarySwitch uses it.
        budget = std::max<qint64>(0, budget - m_summaryStarted.nsecsElapsed());
    }
    const bool ok = runGuarded(this, [&] {
        // The tables fill, the bills without model elements join them, the
        // grid's rows are built in turns, and a turn of its own shows them.
        if (!m_pendingSummary->done()) {
            m_pendingSummary->run(budget);
        } else if (!m_summaryRangeApplied) {
            applyNoModelRows();
        } else if (m_resultSource->rowsPrepared()) {
            completeSummarySwitch();
            // Leaves only the lambda and skips the scheduling below, because the switch has ended.
            return;
        } else {
            QDeadlineTimer deadline;
            deadline.setPreciseRemainingTime(0, budget, Qt::PreciseTimer);
            m_resultSource->prepareRows(deadline);
        }
        // Queued inside the guarded call, so a step that throws gets no successor and the switch
        // is abandoned.
        scheduleSummaryTurn(generation);
    });
    if (!ok)
        abandonSummarySwitch();
}

// Calls m_calc directly, because the page's own applyDateRange would first finish the pending
// switch and so complete it within this turn. The range is the one m_calc already holds.
void PXMSeniorQueryBillQuantityWgt::applyNoModelRows()
{
    // Set before the work so that the step is not entered twice for one switch.
    m_summaryRangeApplied = true;
    syncChoices();
    m_calc.applyDateRange(m_calc.rangeStart, m_calc.rangeEnd);
    if (m_calc.rangeStart.isValid() && m_calc.rangeEnd.isValid())
        applyActionStates();
}

// Does nothing when no switch is pending. Otherwise it takes the same steps as the turns, in the
// same order but without a time limit, and leaves building the rows to the grid's activation. A
// failure is cleaned up and passed on to the caller, whereas summaryTurn handles it under its
// guard.
void PXMSeniorQueryBillQuantityWgt::finishSummarySwitch()
{
    if (!m_pendingSummary)
        return;
    try {
        m_pendingSummary->run(-1);
        if (!m_summaryRangeApplied)
            applyNoModelRows();
        completeSummarySwitch();
    } catch (...) {
        abandonSummarySwitch();
        throw;
    }
}

// The pending fill is dropped before the grid is attached and the signal goes out, so a receiver
// of summaryReady can call quantityModel or another accessor without entering finishSummarySwitch
// again. The kind is read first because it goes with the fill.
void PXMSeniorQueryBillQuantityWgt::completeSummarySwitch()
{
    const int kind = m_pendingSummary->kind();
    m_pendingSummary.reset();
    m_summaryRangeApplied = false;
    ++m_summaryGeneration;
    // Shows the rows built in turns (or builds them now).
    setSummaryInput(true);
    m_summaryProgress.reset();
    emit summaryReady(kind);
}

void PXMSeniorQueryBillQuantityWgt::abandonSummarySwitch()
{
    // After a failure the grid shows no half-filled summary.
    const bool pending = bool(m_pendingSummary);
    m_pendingSummary.reset();
    m_summaryRangeApplied = false;
    ++m_summaryGeneration;
    m_resultSource->dropPreparedRows();
    // Without a pending fill the failure came before the filling began or after it was complete,
    // so the rows in the tables are whole and stay. A fill cut short has its rows removed before
    // the grid is attached again.
    if (pending) {
        m_db.billQuantitySum.clear();
        m_db.normItemQuantitySum.clear();
    }
    setSummaryInput(true);
    m_summaryProgress.reset();
    applyActionStates();
}

void PXMSeniorQueryBillQuantityWgt::slotBQTypeChanged(int)
{
    runGuarded(this, [&] {
        // A copy of its own, so that calculate does not receive a reference into the very object
        // it recalculates.
        const ElementSet elements = m_calc.elements();
        calculate(&elements, m_calc.options());
    });
}

void PXMSeniorQueryBillQuantityWgt::slotDateTypeIndexChanged(int index)
{
    emit sigDateTypeChanged(index);
}

// Norm items share the grid with the bills, so the table of the current record is compared: on a
// norm row, or with no row, the action for one bill is off.
void PXMSeniorQueryBillQuantityWgt::slotOnBillSelectChanged(const QModelIndex &index)
{
    const QVTRecord current = m_resultSource->currentRecord();
    m_curRes->setEnabled(index.isValid() && !current.isNull() && current.table() == m_db.billQuantitySum);
}

void PXMSeniorQueryBillQuantityWgt::onShowCurRes()
{
    finishSummarySwitch();
    // Read after the switch is finished, since that rebuilds the grid and can change the current
    // row.
    const QVTRecord row = m_resultSource->currentRecord();
    if (row.isNull() || !(row.table() == m_db.billQuantitySum)) {
        showPrompt(tr("请选择清单项"), true, this);
        return;
    }
    if (!runGuarded(this, [&] {
            syncChoices();
            // The usage table is shared by all bills, so the rows of the bill shown before go
            // first. NoModelFlag then decides which of the two calculations fills it.
            m_db.usage.clear();
            if (row.asBoolean(QStringLiteral("NoModelFlag")))
                m_calc.showNoModelBillResources(row);
            else
                m_calc.showBillResources(row);
            refreshGridSource(m_usageSource);
        }))
        return;
    m_usageDialog->exec();
}

void PXMSeniorQueryBillQuantityWgt::onShowAllRes()
{
    finishSummarySwitch();
    auto *dlg = new PXMSeniorQueryResQtyDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    if (!runGuarded(this, [&] {
            dlg->clearResult();
            dlg->reload();
            dlg->addNoModelResources();
        })) {
        // Deletion on close does not help here, because the dialog was not shown and so will not
        // be closed.
        delete dlg;
        return;
    }
    dlg->exec();
}

// 64 is the code just before 'A', so column 2 gives 66, 'B', and column 4 gives 68, 'D'. Columns
// count from 1 and must not exceed 26, as a column is written with a single letter.
QString PXMSeniorQueryBillQuantityWgt::cellRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return QStringLiteral("%1%2:%3%4")
        .arg(QChar(64 + firstColumn))
        .arg(firstRow)
        .arg(QChar(64 + lastColumn))
        .arg(lastRow);
}

bool PXMSeniorQueryBillQuantityWgt::exportGridToExcel(const QString &path, QString *error)
{
    // An empty path counts as nothing to do, not as a failure: the result is true and the error
    // text stays untouched.
    if (path.isEmpty())
        return true;
    finishSummarySwitch();
    return exportGridToWorkbook(m_grid, tr("清单工程量"), path, error);
}

void PXMSeniorQueryBillQuantityWgt::onExportCurrentTab()
{
    finishSummarySwitch();
    exportGridAsked(this, m_grid, tr("清单工程量"));
}

// Writes the bill rows only, not their norm items. Some attributes are named differently from
// their fields: Spec is Feature, Description is Name, Amount is Total and Rate is Price. With no
// rows the file still gets an empty BQTable and the result is true.
bool PXMSeniorQueryBillQuantityWgt::writeBillQuantityXml(const QString &path, QString *error)
{
    finishSummarySwitch();
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement project = doc.createElement(QStringLiteral("Project"));
    doc.appendChild(project);
    QDomElement table = doc.createElement(QStringLiteral("BQTable"));
    project.appendChild(table);
    const QVTTable sums = m_db.billQuantitySum;
    for (int i = 0; i < sums.recordCount(); ++i) {
        const QVTRecord r = sums.records(i);
        QDomElement item = doc.createElement(QStringLiteral("BQItem"));
        item.setAttribute(QStringLiteral("Code"), r.asString(QStringLiteral("Code")));
        item.setAttribute(QStringLiteral("WBS"), r.asString(QStringLiteral("WBS")));
        item.setAttribute(QStringLiteral("Spec"), r.asString(QStringLiteral("Feature")));
        item.setAttribute(QStringLiteral("Quantity"), number(r.asFloat(QStringLiteral("Quantity"))));
        item.setAttribute(QStringLiteral("ModelQuantity"), number(r.asFloat(QStringLiteral("ModelQuantity"))));
        item.setAttribute(QStringLiteral("Description"), r.asString(QStringLiteral("Name")));
        item.setAttribute(QStringLiteral("Amount"), number(r.asFloat(QStringLiteral("Total"))));
        item.setAttribute(QStringLiteral("Unit"), r.asString(QStringLiteral("Unit")));
        item.setAttribute(QStringLiteral("Rate"), number(r.asFloat(QStringLiteral("Price"))));
        table.appendChild(item);
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so an earlier file
    // survives any return before that.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    doc.save(stream, 3, QDomNode::EncodingFromDocument);
    // The text stream buffers, so it is flushed before its status is judged. The commit comes
    // second in the condition and is not tried after a stream error.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void PXMSeniorQueryBillQuantityWgt::onExportBillQuantity()
{
    finishSummarySwitch();
    const QString path = askSaveFileName(this, tr("导出清单工程量"), tr("清单工程量"), tr("(*.xml)"));
    // No path means the user gave up the dialog, so no message follows.
    if (path.isEmpty())
        return;
    QString error;
    if (writeBillQuantityXml(path, &error))
        showPrompt(tr("导出成功"), true, this);
    else
        showPrompt(tr("导出失败：%1").arg(error), true, this);
}
