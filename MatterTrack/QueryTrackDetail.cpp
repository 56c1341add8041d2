/*
 * Shows the tracking details of the chosen plans in one grid, or a placeholder grid when there are
 * none, and reports the selection to the outside through signals. updateDetails is the entry: it
 * keeps the grid if showsCurrent finds nothing changed, and otherwise has rebuild create table,
 * layout and rows through m_pDataMgr. Observers on the project tables set m_inputsChanged, which
 * forces the next call to rebuild. Grid rows are copies in a temporary table; slots that need the
 * project's own record look it up by the row's id. m_bActive tells whether the data source of the
 * grid on show is active.
 */
#include "QueryTrackDetail.h"

#include "MatterManageReportDialog.h"
#include "MatterPrintReportDlg.h"

#include "GuardedSlot.h"
#include "MatterFilterDialog.h"
#include "MatterViewSetting.h"
#include "QueryTrackDetailActions.h"
#include "QueryTrackDetailDataMgr.h"
#include "TrackTables.h"

#include <ComponentDetailWnd.h>
#include <Edo.h>
#include <EdoManager.h>
#include <KRVException.h>
#include <KorvanMultiHeaderView.h>
#include <KorvanTableViewToExcel.h>
#include <ProgressBar.h>
#include <QVTCustomRowNode.h>
#include <QVTFilterText.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QVTView.h>
#include <QVTViewNode.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QMap>
#include <QMessageBox>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <vector>

namespace {

// One chooser shared by all instances. While it is empty, slotExportExl opens the ordinary file
// dialog.
std::function<QString()> &saveFileChooser()
{
    static std::function<QString()> f;
    return f;
}

// Yields a null record for id 0, a missing table or an unknown id, so callers test one thing.
QVTRecord projectRecord(const QString &table, quint64 id)
{
    const QVTTable t = TrackTables::table(table);
    return t.isNull() || id == 0 ? QVTRecord() : t.findByID64(id);
}

// An empty list stands for a null detail, so the result can be counted without a check.
QVTRecordList elementsOf(const QVTRecord &detail)
{
    return detail.isNull() ? QVTRecordList::create() : detail.detailRecords(QStringLiteral("matter_track_detail_edo"));
}

const QString kQueryTable = QStringLiteral("matter_track_detail");

} // namespace

// The manager comes first because the actions object and the placeholder grid are built on it. The
// selection model is connected last, since setting the grid's model replaces it.
QueryTrackDetail::QueryTrackDetail(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    m_pDataMgr = new QueryTrackDetailDataMgr;
    m_pActions = new QueryTrackDetailActions(*m_pDataMgr);
    initDetailGrid();
    initEmptyGrid();
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QueryTrackDetail::slotSelectionChanged);
}

// Takes things down in reverse dependency: observers, windows, event sources, grids, and finally
// the actions object before the manager it was built on.
QueryTrackDetail::~QueryTrackDetail()
{
    // The observers capture this, so they must be off the project tables, which can outlive the
    // widget.
    unwatchInputs();
    // These windows were created without a parent, so Qt would not delete them.
    delete m_pFilterDlg;
    delete m_pViewSetting;
    delete m_pComponentDetailWnd;
    // From here on a resize, a scroll or a reset can no longer lead to placeButtons while the
    // objects it uses are being deleted.
    m_tableView->viewport()->removeEventFilter(this);
    disconnect(m_tableView->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(m_pSource, nullptr, this, nullptr);
    // The grids go before the manager whose table they show.
    m_tableView->setModel(nullptr);
    m_pTempTableView->setModel(nullptr);
    // Both models are children of this widget, but waiting for Qt to delete them would leave them
    // behind their sources; they go first.
    delete m_pModel;
    delete m_pSource;
    delete m_pTempModel;
    delete m_pTempSource;
    delete m_pActions;
    delete m_pDataMgr;
}

std::function<int(const QString &)> QueryTrackDetail::captionMeasure()
{
    // The metrics are captured by value, so the returned function does not depend on this widget
    // and can be handed to the layout builder.
    return [metrics = QFontMetrics(QGuiApplication::font())](const QString &caption) {
        return metrics.boundingRect(caption).width();
    };
}

void QueryTrackDetail::setSaveFileChooser(std::function<QString()> chooser)
{
    saveFileChooser() = std::move(chooser);
}

// Puts both grids into the same column. The rest of the class keeps one of them hidden, so the
// other gets the space.
void QueryTrackDetail::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QueryTrackDetail"));
    resize(1022, 656);
    gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(6);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout();
    verticalLayout->setSpacing(6);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_tableView = new QVTTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    // The selector matches the object name set above, which keeps the border off the frames inside
    // the view; rename both together.
    m_tableView->setStyleSheet(QStringLiteral("QFrame#m_tableView\n{\n\tborder:1px solid rgb(221, 221, 221);\n}\n"));
    verticalLayout->addWidget(m_tableView);
    m_pTempTableView = new QVTTableView(this);
    m_pTempTableView->setObjectName(QStringLiteral("m_pTempTableView"));
    m_pTempTableView->setStyleSheet(
        QStringLiteral("QFrame#m_pTempTableView\n{\n\tborder:1px solid rgb(221, 221, 221);\n}\n"));
    verticalLayout->addWidget(m_pTempTableView);
    gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);
    setWindowTitle(QCoreApplication::translate("QueryTrackDetail", "QueryTrackDetail"));
    QMetaObject::connectSlotsByName(this);
}

// Prepares the detail grid without data and hidden; its layout and views are supplied by rebuild.
void QueryTrackDetail::initDetailGrid()
{
    m_pSource = new QVTGridDataSource;
    m_pModel = new QVTGridDataSourceModel(this);
    m_pModel->setDataSource(m_pSource);
    m_tableView->setModel(m_pModel);
    m_tableView->hide();
    // Selected rows keep their colour while the grid has no focus.
    QPalette palette = m_tableView->palette();
    // The inactive palette group gets the active highlight colours, read from the same palette.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_tableView->setPalette(palette);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *header = new KorvanMultiHeaderView(Qt::Horizontal, this);
    m_tableView->setHorizontalHeader(header);
    header->setHeaderBackgroundColor(QColor(245, 245, 245, 255));
    header->setHeaderLineColor(QColor(221, 221, 221));
    auto *corner = new QWidget;
    corner->setStyleSheet(QStringLiteral("background-color: rgb(245, 245, 245)"));
    m_tableView->setCornerWidget(corner);
    connect(header, &QHeaderView::sectionDoubleClicked, this, &QueryTrackDetail::slotDoubleClickedHeader);
    // Buttons exist for the rows in view only: placed again whenever others come in.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, &QueryTrackDetail::placeButtons);
    // A reset of the source changes the rows without the scroll bar having to move, so it needs
    // its own connection.
    connect(m_pSource, &QVTDataSource::resetDone, this, &QueryTrackDetail::placeButtons);
    // Watches the viewport rather than the view, as the viewport's size decides which rows are in
    // view.
    m_tableView->viewport()->installEventFilter(this);
    placeButtons();
}

// The placeholder has a fixed layout from the resources, loaded once, unlike the detail grid whose
// layout is made anew in rebuild.
void QueryTrackDetail::initEmptyGrid()
{
    m_pTempSource = new QVTGridDataSource;
    m_pTempSource->setGridSettingFileName(QStringLiteral(":/MatterTrack/Res/KQZ/MatterTrack/QueryStatisticTemp.KQZ"));
    m_pTempModel = new QVTGridDataSourceModel(this);
    m_pTempModel->setDataSource(m_pTempSource);
    m_pTempTableView->setModel(m_pTempModel);
    m_pTempSource->setViews({m_pDataMgr->tempTable().createView()});
}

bool QueryTrackDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        placeButtons();
    // The event is passed on in any case, so the view still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void QueryTrackDetail::placeButtons()
{
    // Hidden, the grid has no rows in view yet.
    if (m_tableView->isVisible())
        m_pActions->placeRowButtons(m_pModel, m_tableView);
}

// Activates the source of whichever grid is not hidden, so show and hide must be called before
// this. isHidden reflects an explicit hide, so this also works while the window itself is not yet
// on screen; placeButtons tests isVisible and then waits.
void QueryTrackDetail::activateSources()
{
    if (!m_tableView->isHidden()) {
        refreshProcedureCells();
        m_pSource->setActive(true);
        placeButtons();
    }
    if (!m_pTempTableView->isHidden())
        m_pTempSource->setActive(true);
}

// Has the manager renew the procedure expressions and reloads the layout that uses them. Its
// callers run it while the source is inactive and activate the source afterwards.
void QueryTrackDetail::refreshProcedureCells()
{
    m_pDataMgr->refreshProcedureExpressions();
    // The cells follow the changed expressions once compiled again.
    if (m_pSource->gridSetting())
        m_pSource->reloadGridSetting();
}

void QueryTrackDetail::deactivateSources()
{
    m_pSource->setActive(false);
    m_pTempSource->setActive(false);
}

// Sets the filter on the first view of the source, the one rebuild attaches. Without a view it
// does nothing. The buttons are placed again because other rows may now be in view.
void QueryTrackDetail::applyFilter(const QString &filter)
{
    if (m_pSource->viewNodeCount() == 0)
        return;
    QVTView view = m_pSource->viewNode(0)->view();
    view.setFilter(filter);
    m_pSource->refresh();
    placeButtons();
}

// Takes one of three paths: the placeholder for no plans, the standing grid when nothing changed,
// or a full rebuild. m_plans is stored in each case, since the dialogs and trackerNames read it
// later.
void QueryTrackDetail::updateDetails(const QVTRecordList &plans)
{
    m_plans = plans;
    if (plans.isEmpty()) {
        showEmpty();
        return;
    }
    // Switched on ahead of the rebuild; if that fails, showEmpty switches them off again.
    emit sigSetBtnExportExlEnabled(true);
    emit sigSetBtnConditionFilterEnabled(true);
    emit sigSetBtnViewSettiingEnabled(true);
    if (showsCurrent(plans)) {
        // Shown again with nothing changed: the rows stand, no reload.
        MatterTrackSlots::guarded(this, [&] {
            const QString filter = m_pFilterDlg ? m_pFilterDlg->filterText() : QString();
            // Compared first, because applying an equal filter would cost a refresh for nothing.
            if (m_pSource->viewNodeCount() > 0 && m_pSource->viewNode(0)->view().filter() != filter)
                applyFilter(filter);
        });
        return;
    }
    std::unique_ptr<ProgressBar> progress(new ProgressBar(nullptr, 0, 100));
    progress->UpdatePrompt(tr("准备数据..."));
    // Matches the five step calls in rebuild; keep the two numbers equal when a stage is added.
    progress->SetMaxRange(5);
    progress->ShowImmediately();
    // The grid is painted once, when the progress window has gone, not
    // behind it at every step.
    m_tableView->setUpdatesEnabled(false);
    const bool built = MatterTrackSlots::guarded(this, [&] { rebuild(plans, *progress); });
    progress->UpdateProgress(5);
    progress.reset();
    m_tableView->setUpdatesEnabled(true);
    // The ids are noted and the tables watched after success only, so showsCurrent compares with
    // what the grid really shows.
    if (built) {
        m_shownPlanIds.clear();
        for (int i = 0; i < plans.count(); ++i)
            m_shownPlanIds.append(plans.records(i).id64());
        watchInputs();
    }
    if (!built) {
        // A failed rebuild leaves the placeholder, active and with every
        // button off, instead of a half-built grid.
        m_plans = QVTRecordList::create();
        showEmpty();
    }
}

// Rebuilds table, layout and rows, then shows and activates the detail grid. The plans must not be
// empty, as the first one supplies the tracking item. An exception leaves the work half done, and
// updateDetails then falls back to the placeholder.
void QueryTrackDetail::rebuild(const QVTRecordList &plans, ProgressBar &progress)
{
    unwatchInputs();
    if (m_bActive) {
        // Cleared along with deactivating the sources, so that the grid is activated once more
        // after the new data is in place.
        m_bActive = false;
        deactivateSources();
    }
    const auto step = [&progress] { progress.GotoNextPos(); };
    // A filter dialog built for another tracking item has conditions on
    // columns this grid lacks: it goes, with its filter.
    const quint64 itemId = plans.records(0).asUInt64(QStringLiteral("craft_id"));
    // For the same tracking item the dialog survives, and its conditions are applied again at the
    // end.
    if (m_pFilterDlg && m_filterItemId != itemId) {
        delete m_pFilterDlg;
        m_pFilterDlg = nullptr;
    }
    // The table must exist before the layout refers to its columns and before fillRows writes into
    // it.
    m_pDataMgr->buildTableSchema(plans);
    m_pDataMgr->buildGridSetting(plans, captionMeasure());
    step();
    m_pDataMgr->fillRows(plans);
    step();
    // The new layout is compiled against the new table only.
    m_pSource->setViews(std::vector<QVTView>());
    // If no layout is handed over, the source keeps the one it has.
    if (QVTGridSetting *grid = m_pDataMgr->takeGridSetting())
        m_pSource->setGridSetting(grid);
    m_pSource->setViews({m_pDataMgr->tempTable().createView()});
    step();
    // The swap comes before activateSources, which skips a hidden grid.
    m_pTempTableView->hide();
    m_tableView->show();
    if (!m_bActive) {
        m_bActive = true;
        activateSources();
    }
    step();
    // Columns the user dragged under the previous layout would otherwise stay displaced in the new
    // one.
    clearSectionMoves();
    if (m_pFilterDlg) {
        try {
            applyFilter(m_pFilterDlg->filterText());
        } catch (...) {
            // Its columns left the item (a procedure removed meanwhile).
            delete m_pFilterDlg;
            m_pFilterDlg = nullptr;
            // Passed on so that updateDetails sees the failure; the pointer is already null, so
            // the next rebuild starts without a filter.
            throw;
        }
    }
    step();
}

// Tells whether the standing grid still matches the request. The order of the plans counts: the
// same ids in another sequence need a rebuild.
bool QueryTrackDetail::showsCurrent(const QVTRecordList &plans) const
{
    if (m_inputsChanged || !m_bActive || m_tableView->isHidden() || plans.count() != m_shownPlanIds.size())
        return false;
    for (int i = 0; i < plans.count(); ++i)
        if (plans.records(i).id64() != m_shownPlanIds[i])
            return false;
    // The element manager is not a table and has no observer here, so its instance and unload
    // generation are compared with those noted in watchInputs.
    if (EdoManager::instance() != m_edoManager || EdoManager::unloadGeneration() != m_edoGeneration)
        return false;
    for (const auto &w : m_watched)
        if (TrackTables::table(w.first.name()) != w.first)
            return false; // another project
    return true;
}

// Registers observers on the input tables and notes the state of the element manager. Tables that
// do not exist are skipped.
void QueryTrackDetail::watchInputs()
{
    unwatchInputs();
    // Every table the rows are read from; a change means a reload.
    static const char *const inputs[] = {"matter_track", "matter_track_detail", "matter_track_detail_procedure",
                                         "matter_track_detail_edo", "matter_track_detail_expand_data",
                                         "matter_track_expand_column", "craft_library", "project_member",
                                         "floor", "building", "segment"};
    for (const char *name : inputs) {
        QVTTable t = TrackTables::table(QLatin1String(name));
        if (t.isNull())
            continue;
        // Both callbacks just set a flag, so a burst of changes costs one rebuild at the next
        // updateDetails.
        const int id = t.addObserver([this] { m_inputsChanged = true; },
                                     [this](const QStringList &) { m_inputsChanged = true; });
        m_watched.append({t, id});
    }
    m_edoManager = EdoManager::instance();
    m_edoGeneration = EdoManager::unloadGeneration();
    // Has to come after unwatchInputs above, which sets the flag.
    m_inputsChanged = false;
}

void QueryTrackDetail::unwatchInputs()
{
    for (auto &w : m_watched)
        w.first.removeObserver(w.second);
    m_watched.clear();
    // Without observers a change would go unnoticed, so the grid counts as outdated until
    // watchInputs runs again.
    m_inputsChanged = true;
}

// Switches to the placeholder and turns off the buttons that need details. It serves both an empty
// choice and a failed rebuild.
void QueryTrackDetail::showEmpty()
{
    unwatchInputs();
    if (m_bActive) {
        m_bActive = false;
        deactivateSources();
    }
    m_tableView->hide();
    emit sigSetBtnExportExlEnabled(false);
    emit sigSetBtnExportQRCodeEnabled(false);
    emit sigSetBtnConditionFilterEnabled(false);
    emit sigSetBtnViewSettiingEnabled(false);
    emit sigSetBtnComponentDetailEnabled(false);
    m_pTempTableView->show();
    m_bActive = true;
    // With the detail grid hidden above, this activates the placeholder's source alone.
    activateSources();
}

// Puts the columns back into logical order from the left, so a column already placed is not
// disturbed by later moves. From the visual order 2, 0, 1, moving column 0 gives 0, 2, 1, and
// moving column 1 gives 0, 1, 2.
void QueryTrackDetail::clearSectionMoves()
{
    QHeaderView *header = m_tableView->header();
    for (int logical = 0; logical < header->count(); ++logical) {
        const int visual = header->visualIndex(logical);
        // visualIndex returns -1 for a section that does not exist, and that is no valid source
        // for a move.
        if (visual != logical && visual >= 0)
            header->moveSection(visual, logical);
    }
}

// Collects the tracker names of the chosen plans without duplicates, in order of first appearance:
// by plan, then by order_no of the detail. It reads the project tables, not the grid, so names
// hidden by the current filter are offered as well.
QStringList QueryTrackDetail::trackerNames() const
{
    QStringList names;
    QSet<QString> seen;
    const QVTTable details = TrackTables::table(kQueryTable);
    if (details.isNull())
        return names;
    for (int p = 0; p < m_plans.count(); ++p) {
        QVTView view = details.createView(
            QStringLiteral("matter_track_id=%1").arg(QVTFilterText::number(m_plans.records(p).id64())));
        view.sort(QStringLiteral("order_no"));
        for (int d = 0; d < view.recordCount(); ++d) {
            const QVTRecordList rows = view.records(d).detailRecords(QStringLiteral("matter_track_detail_procedure"));
            for (int i = 0; i < rows.count(); ++i) {
                const QString users = rows.records(i).asString(QStringLiteral("track_user"));
                for (const QString &name : QueryTrackDetailDataMgr::memberNameList(users)) {
                    if (!seen.contains(name)) {
                        seen.insert(name);
                        names.append(name);
                    }
                }
            }
        }
    }
    return names;
}

// The dialog is kept between calls and so remembers its conditions. The tracker list is renewed
// each time, as procedures may have gained new users.
void QueryTrackDetail::slotConditionFilter()
{
    if (m_plans.isEmpty())
        return;
    MatterTrackSlots::guarded(this, [&] {
        const quint64 itemId = m_plans.records(0).asUInt64(QStringLiteral("craft_id"));
        if (!m_pFilterDlg) {
            m_pFilterDlg = new MatterFilterDialog(projectRecord(QStringLiteral("craft_library"), itemId), nullptr);
            // Noted so that rebuild can discard the dialog once another tracking item is shown.
            m_filterItemId = itemId;
            m_pFilterDlg->initUI();
        }
        m_pFilterDlg->setTrackers(trackerNames());
        // Saved before exec, so that a cancelled dialog goes back to the state that matches the
        // filter still in force.
        m_pFilterDlg->saveCheckStates();
        if (m_pFilterDlg->exec() == QDialog::Accepted)
            applyFilter(m_pFilterDlg->filterText());
        else
            m_pFilterDlg->restoreCheckStates();
    });
}

// Loads the dialog from the manager's current flags, so a cancelled earlier attempt leaves no
// trace in it.
void QueryTrackDetail::slotViewSetting()
{
    MatterTrackSlots::guarded(this, [&] {
        if (!m_pViewSetting)
            m_pViewSetting = new MatterViewSetting(nullptr);
        m_pViewSetting->setPlanDateShown(m_pDataMgr->showPlanFinish);
        m_pViewSetting->setRealDateShown(m_pDataMgr->showRealFinish);
        m_pViewSetting->setTrackerShown(m_pDataMgr->showTracker);
        if (m_pViewSetting->exec() != QDialog::Accepted)
            return;
        if (!m_tableView->isHidden()) {
            // The expressions and the layout are changed while the source is inactive; activating
            // it afterwards shows the result in one step.
            m_pSource->setActive(false);
            m_pActions->applyViewSetting(*m_pViewSetting);
            refreshProcedureCells();
            m_pSource->setActive(true);
        }
        placeButtons();
    });
    // Stands outside the guarded block, so the grid becomes active again even if a step between
    // the two setActive calls failed.
    if (!m_tableView->isHidden() && !m_pSource->active())
        m_pSource->setActive(true);
}

// Exports what the detail grid shows, with all its rows and not just the selected ones. The
// placeholder is not exported.
void QueryTrackDetail::slotExportExl()
{
    if (m_tableView->isHidden())
        return;
    MatterTrackSlots::guarded(this, [&] {
        const QString fileName = saveFileChooser()
                                     ? saveFileChooser()()
                                     : QFileDialog::getSaveFileName(m_tableView, tr("导出"), tr("构件跟踪"),
                                                                    tr("Excel file(*.xls)"));
        // An empty name means the choice was cancelled, which ends the export without a message.
        if (fileName.isEmpty())
            return;
        KorvanTableViewToExcel exporter;
        exporter.load(QString());
        exporter.setTableView(m_tableView);
        exporter.setSelectedRowsOnly(false);
        exporter.setTitleRows(true);
        exporter.setFooterRows(false);
        // save runs only if doExport succeeded, so the error text below belongs to the step that
        // failed.
        if (exporter.doExport(tr("构件跟踪")) && exporter.save(fileName)) {
            QMessageBox::information(this, tr("提示"), tr("导出成功！"), tr("确定"), QString(), QString(), 0, -1);
            return;
        }
        QMessageBox::warning(this, tr("提示"), tr("导出失败：%1").arg(exporter.errorString()), tr("确定"),
                             QString(), QString(), 0, -1);
    });
}

void QueryTrackDetail::slotExportQRCodes()
{
    m_pActions->exportQrCodes(m_tableView->selectedRecordList());
}

// Translates the current grid row into the project's detail record. The result is null without a
// current row and also when the detail no longer exists in the project.
QVTRecord QueryTrackDetail::currentDetail() const
{
    const QVTRecord current = m_pSource->currentRecord();
    return current.isNull() ? QVTRecord() : projectRecord(kQueryTable, current.asUInt64(QStringLiteral("id")));
}

void QueryTrackDetail::openReportManage(const QVTRecord &detail)
{
    MatterManageReportDialog dialog;
    dialog.setTrackDetail(detail);
    dialog.exec();
}

// Besides the one detail, the print dialog receives the plans on display.
void QueryTrackDetail::openPrintReport(const QVTRecord &detail)
{
    MatterPrintReportDlg dialog(m_plans);
    dialog.setTrackDetail(detail);
    dialog.exec();
}

// Works on the current row, which is a different thing from the selected rows used for the QR
// export.
void QueryTrackDetail::slotReportManage()
{
    MatterTrackSlots::guarded(this, [&] {
        const QVTRecord detail = currentDetail();
        if (!detail.isNull())
            openReportManage(detail);
        else
            QMessageBox::information(this, tr("提示"), tr("没有选中任何构件跟踪明细！"), tr("确定"));
    });
}

void QueryTrackDetail::slotPrintReport()
{
    MatterTrackSlots::guarded(this, [&] {
        const QVTRecord detail = currentDetail();
        if (!detail.isNull())
            openPrintReport(detail);
        else
            QMessageBox::information(this, tr("信息"), tr("没有选中任何构件跟踪明细！"), QMessageBox::Yes);
    });
}

// Sorts by the clicked column, in ascending order each time; a second double click does not
// reverse it.
void QueryTrackDetail::slotDoubleClickedHeader(int idx)
{
    if (m_tableView->isHidden() || idx < 0)
        return;
    MatterTrackSlots::guarded(this, [&] {
        m_tableView->sortByColumn(idx, Qt::AscendingOrder);
        m_tableView->clearSelection();
        // Also drops the current index, which clearSelection leaves in place.
        m_tableView->selectionModel()->clear();
        // The sort brings other rows into view without a scroll, so the buttons have to be placed
        // again.
        placeButtons();
    });
}

// Fills m_edoSet anew from the project's links. An element linked to several selected details ends
// up in it once.
void QueryTrackDetail::collectSelectedEdos(const QVTRecordList &rows)
{
    m_edoSet.clear();
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecordList edos =
            elementsOf(projectRecord(kQueryTable, rows.records(i).asUInt64(QStringLiteral("id"))));
        for (int e = 0; e < edos.count(); ++e)
            m_edoSet.insert(edos.records(e).asUInt64(QStringLiteral("edo_id")));
    }
}

// True for exactly one row whose detail has exactly one element, provided that element is loaded
// and has children.
bool QueryTrackDetail::canShowComponentDetail(const QVTRecordList &rows) const
{
    if (rows.count() != 1)
        return false;
    const QVTRecordList edos = elementsOf(projectRecord(kQueryTable, rows.records(0).asUInt64(QStringLiteral("id"))));
    if (edos.count() != 1)
        return false;
    const EdoManager *manager = EdoManager::instance();
    const Edo *edo = manager ? manager->getEdo(edos.records(0).asUInt64(QStringLiteral("edo_id"))) : nullptr;
    return edo && edo->getChildCount() > 0;
}

// Passes a new selection on to the buttons, the component window and the model. m_edoSet is filled
// before the signals that carry it are emitted.
void QueryTrackDetail::slotSelectionChanged()
{
    MatterTrackSlots::guarded(this, [&] {
        const QVTRecordList rows = m_tableView->selectedRecordList();
        emit sigSetBtnExportQRCodeEnabled(!rows.isEmpty());
        collectSelectedEdos(rows);
        emit sigSetBtnComponentDetailEnabled(canShowComponentDetail(rows));
        // Refreshing is worthwhile just for an open window; a hidden one is given its component
        // when it is shown.
        if (m_pComponentDetailWnd && m_pComponentDetailWnd->isVisible())
            emit sigRefreshComponentDetailWnd(m_edoSet);
        emit sigHighlightEdos(m_edoSet);
    });
}

// Selects the grid rows that belong to the given elements and scrolls to one of them. Elements
// without a link or without a row in the temporary table are passed over.
void QueryTrackDetail::slotSelectedEdos(QHash<quint64, EdoNode *> &hashNodes)
{
    const bool blocked = m_tableView->blockSignals(true);
    MatterTrackSlots::guarded(this, [&] {
        m_tableView->clearSelection();
        m_tableView->selectionModel()->clear();
        const QVTTable links = TrackTables::table(QStringLiteral("matter_track_detail_edo"));
        const QVTTable rows = m_pDataMgr->tempTable();
        if (links.isNull() || rows.isNull())
            return;
        // Keyed by detail id: elements 7 and 8 of detail 3 lead to a single entry, and the rows
        // are visited in ascending id.
        QMap<quint64, QVTRecord> found;
        for (auto it = hashNodes.cbegin(); it != hashNodes.cend(); ++it) {
            if (it.key() == 0)
                continue;
            const QVTRecord link = links.locate(QStringLiteral("edo_id"), QVariant::fromValue<quint64>(it.key()));
            if (link.isNull())
                continue;
            const quint64 detailId = link.asUInt64(QStringLiteral("matter_track_detail_id"));
            const QVTRecord row = rows.locate(QStringLiteral("id"), QVariant::fromValue<quint64>(detailId));
            if (!row.isNull())
                found.insert(detailId, row);
        }
        QItemSelection selection;
        QModelIndex last;
        const int lastColumn = m_pModel->columnCount() - 1;
        for (const QVTRecord &row : qAsConst(found)) {
            QVTCustomRowNode *node = m_pSource->findRowNode(row);
            if (!node)
                continue; // hidden by the filter
            const QModelIndex first = m_pModel->indexOf(node, 0);
            selection.select(first, m_pModel->indexOf(node, lastColumn));
            last = first;
        }
        // The ranges are gathered first and applied in one call, so the selection changes once and
        // not row by row.
        if (!selection.isEmpty())
            m_tableView->selectionModel()->select(selection, QItemSelectionModel::Select);
        if (last.isValid())
            m_tableView->scrollTo(last);
    });
    // Restores the earlier state instead of plain false, so a block set by a caller stays in
    // force. The returns above leave just the guarded block, so this line is still reached.
    m_tableView->blockSignals(blocked);
}

// Opens the component window for the single element of the single selected row. With more or fewer
// rows or elements it does nothing.
void QueryTrackDetail::slotShowComponentDetailWnd()
{
    MatterTrackSlots::guarded(this, [&] {
        const QVTRecordList rows = m_tableView->selectedRecordList();
        if (rows.count() != 1)
            return;
        const QVTRecordList edos =
            elementsOf(projectRecord(kQueryTable, rows.records(0).asUInt64(QStringLiteral("id"))));
        // Without exactly one element there is nothing to show alone.
        if (edos.count() != 1)
            return;
        const quint64 edoId = edos.records(0).asUInt64(QStringLiteral("edo_id"));
        // Created on first use and then kept, so the refresh signal is connected once and not
        // again at each opening.
        if (!m_pComponentDetailWnd) {
            m_pComponentDetailWnd = new ComponentDetailWnd(nullptr);
            m_pComponentDetailWnd->setWindowFlags(Qt::Window);
            m_pComponentDetailWnd->setWindowModality(Qt::ApplicationModal);
            m_pComponentDetailWnd->setGeometry(300, 300, 1000, 530);
            connect(this, &QueryTrackDetail::sigRefreshComponentDetailWnd, m_pComponentDetailWnd,
                    &ComponentDetailWnd::slotRefreshComponentByIds);
        }
        m_pComponentDetailWnd->showComponentById(edoId);
        m_pComponentDetailWnd->refreshChildList(edoId);
        m_pComponentDetailWnd->show();
    });
}

// This slot and the two below hand the state on unchanged as a signal; what it means is left to
// the receiver.
void QueryTrackDetail::slotLucencyEdo(int state)
{
    emit sigLucencyEdo(state);
}

void QueryTrackDetail::slotShowEdoByProcedureColor(int state)
{
    emit sigShowEdoByProcedureColor(state);
}

void QueryTrackDetail::slotShowModel(int state)
{
    emit sigShowModel(state);
}
