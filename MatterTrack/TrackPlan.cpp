/*
 * Runs the page of tracking plans: a plan grid, the detail grid of the chosen plan beside it and a
 * model area below that is hidden at first. The constructor builds the two grids, and init must
 * follow to load the tables, create the model area and connect the signals. A new current plan
 * goes through slotSelectionChanged, which compares it with m_currentPlan and resets the detail
 * widget when they differ; code that needs a forced reset clears m_currentPlan first. Selection
 * can travel between details and model in both directions while m_modelSel is on. Edits of plan
 * dates are taken over by a field handler that has to be detached while it writes.
 */
#include "TrackPlan.h"

#include "CraftSelectorDelegate.h"
#include "DisplayModelWidget.h"
#include "ExportTrackPlanDwgWgt.h"
#include "GuardedSlot.h"
#include "LocateDrawingExport.h"
#include "LocateDrawingFiles.h"
#include "MatterTrackResources.h"
#include "MatterTrackSetting.h"
#include "PrintQRTrackPlan.h"
#include "TrackDetailWgt.h"
#include "TrackPlanRules.h"
#include "TrackTables.h"

#include <ContextMenuTableView.h>
#include <GridMoveActions.h>
#include <Global.h>
#include <KorvanHeaderView.h>
#include <MessageBoxes.h>
#include <QVTDataSourceModel.h>
#include <QVTFieldEventHandlers.h>
#include <QVTGridDataSource.h>
#include <QVTModel.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTRecordList.h>
#include <QVTView.h>
#include <SyncServer.h>
#include <XToolTipFrame.h>
#include <ZYVProgressBar.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const char *const kLayout = ":/MatterTrack/Res/KQZ/MatterTrack/TrackPlan.KQZ";

// Hides the shared progress window however the export ends.
struct ProgressHider {
    std::shared_ptr<ZYVProgressBar> bar;
    // The progress window is shared with the rest of the program, so it is hidden, not closed.
    // Holding a shared_ptr keeps it alive for the whole export.
    ~ProgressHider()
    {
        if (bar)
            bar->SetVisible(false);
    }
};

} // namespace

TrackPlan::TrackPlan(QWidget *parent) : QWidget(parent)
{
    MatterTrackResources::init();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TrackPlan"));
    setWindowTitle(QStringLiteral("Form"));
    resize(624, 365);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Plans and details share the first pane. init adds the model area as the second, and
    // showModelArea counts on exactly these two.
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    layoutWidget = new QWidget(splitter);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    horizontalLayout = new QHBoxLayout(layoutWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    m_tvTrackPlan = new ContextMenuTableView(layoutWidget);
    m_tvTrackPlan->setObjectName(QStringLiteral("m_tvTrackPlan"));
    m_tvTrackPlan->setStyleSheet(QStringLiteral("QFrame#m_tvTrackPlan\n{\n\tborder:1px solid rgb(221, 221, 221);\n}\n"));
    horizontalLayout->addWidget(m_tvTrackPlan);
    m_trackDetail = new TrackDetailWgt(layoutWidget);
    m_trackDetail->setObjectName(QStringLiteral("m_trackDetail"));
    horizontalLayout->addWidget(m_trackDetail);
    // Stretch 2 to 4 gives the plan grid about a third of the width and the details the rest.
    horizontalLayout->setStretch(0, 2);
    horizontalLayout->setStretch(1, 4);
    splitter->addWidget(layoutWidget);
    verticalLayout->addWidget(splitter);
}

// The table can outlive this page, so the handler that calls back into it is detached before the
// members are destroyed.
TrackPlan::~TrackPlan()
{
    detachDateHandler();
}

// Call once after construction: a second call would create another model area and double the plain
// connections. Until then the model area is null, which is why the slots test it.
void TrackPlan::init()
{
    m_craftTable = TrackTables::table(QStringLiteral("craft_library"));
    m_planTable = TrackTables::table(QStringLiteral("matter_track"));
    if (!m_planTable.isNull())
        m_planTable.sort(QStringLiteral("order_no"));

    m_tvTrackPlan->initGridStyle(QLatin1String(kLayout));
    // Without a plan table the grid stays without a view, but the rest is still set up, so the
    // slots can run and find no plan.
    if (!m_planTable.isNull()) {
        QVTView view = m_planTable.createView(QString());
        view.sort(QStringLiteral("order_no"));
        m_tvTrackPlan->setViews({view});
    }
    m_tvTrackPlan->setSelectionMode(QAbstractItemView::SingleSelection);
    if (KorvanHeaderView *header = m_tvTrackPlan->horizontalHeader()) {
        header->setHeaderBackgroundColor(QColor(245, 245, 245));
        header->setHeaderLineColor(QColor(221, 221, 221));
    }
    if (QWidget *corner = m_tvTrackPlan->findChild<QAbstractButton *>())
        corner->setStyleSheet(QStringLiteral("background-color: rgb(245, 245, 245)"));
    m_tvTrackPlan->setGridLineColor(QColor(255, 0, 255));

    m_delegate = new CraftSelectorDelegate(m_tvTrackPlan);
    // This connection goes by text and is resolved at run time, so the compiler will not notice if
    // the signal or slot is renamed or its parameter changes.
    connect(m_delegate, SIGNAL(sigCloseEditor(QWidget *)), this, SLOT(slotCloseEditor(QWidget *)));
    m_tvTrackPlan->setItemDelegate(m_delegate);

    // The model area: trees, viewer and property panel, hidden at first.
    m_modelArea = new DisplayModelWidget(splitter);
    m_modelArea->setObjectName(QStringLiteral("splitter_2"));
    splitter->addWidget(m_modelArea);
    if (auto *inner = m_modelArea->findChild<QSplitter *>(QStringLiteral("splitter")))
        inner->setSizes({150, 620, 180});
    m_modelArea->hide();

    // The detail widget's button states are passed on as signals of this page, so the owner of the
    // buttons needs to know only this class.
    connect(m_trackDetail, &TrackDetailWgt::sigSetBtnCreateElementEnabled, this, &TrackPlan::sigSetBtnCreateElementEnabled);
    connect(m_trackDetail, &TrackDetailWgt::sigSetBtnDeleteDetailEnabled, this, &TrackPlan::sigSetBtnDeleteDetailEnabled);
    connect(m_trackDetail, &TrackDetailWgt::sigSetBtnBatchWriteDataEnabled, this,
            &TrackPlan::sigSetBtnBatchWriteDataEnabled);
    connect(m_trackDetail, &TrackDetailWgt::sigCanMoveUp, this, &TrackPlan::sigCanMoveUpDetail);
    connect(m_trackDetail, &TrackDetailWgt::sigCanMoveDown, this, &TrackPlan::sigCanMoveDownDetail);
    // The model area refreshes its own trees after a cloud update.
    connect(SyncServer::instance(), &SyncServer::sigEndUpdate, this, &TrackPlan::slotSyncEndUpdate);
    connect(m_modelArea, &DisplayModelWidget::sigSelectNodes, this, &TrackPlan::slotSelectNodes);

    connectCurrentChanged(true);
    connect(m_tvTrackPlan, &ContextMenuTableView::tableViewReset, this, &TrackPlan::slotTableViewReset);

    // Must exist before the next call, because attachDateHandler does nothing without it.
    m_dateHandler = std::make_unique<QVTBeforeUpdateFieldEventHandler>(this, &TrackPlan::onBeforeUpdatePlanDate);
    attachDateHandler();
}

// Registers for all fields of the plan table; onBeforeUpdatePlanDate picks out the two plan dates
// itself. Attach and detach must use the same table, field pattern and handle to match.
void TrackPlan::attachDateHandler()
{
    if (m_dateHandler && !m_planTable.isNull())
        attachBeforeUpdateFieldEvent(m_planTable, QStringLiteral("*"), m_dateHandler->handle(), true, true);
}

void TrackPlan::detachDateHandler()
{
    if (m_dateHandler && !m_planTable.isNull())
        detachBeforeUpdateFieldEvent(m_planTable, QStringLiteral("*"), m_dateHandler->handle(), true);
}

// The stored connection tells whether the signal is connected, so repeated calls with the same
// value neither double nor lose it. Switching off lets slotCreatePlan change the current row
// without a reset at each step.
void TrackPlan::connectCurrentChanged(bool on)
{
    QItemSelectionModel *sel = m_tvTrackPlan->selectionModel();
    if (!sel)
        return;
    if (on && !m_currentChanged)
        m_currentChanged = connect(sel, &QItemSelectionModel::currentChanged, this, &TrackPlan::slotSelectionChanged);
    if (!on && m_currentChanged) {
        disconnect(m_currentChanged);
        m_currentChanged = QMetaObject::Connection();
    }
}

// Returns a null record when there is no current plan or when it has been removed from the table,
// so callers need just one test.
QVTRecord TrackPlan::currentPlan() const
{
    QVTGridDataSource *source = m_tvTrackPlan->gridSource();
    const QVTRecord record = source ? source->currentRecord() : QVTRecord();
    // A removed plan stays the source's current record until the next reset.
    return record.isNull() || !record.isInTable() ? QVTRecord() : record;
}

void TrackPlan::showModelArea(int state)
{
    if (!m_modelArea)
        return;
    m_modelArea->setVisible(state == Qt::Checked);
    // Shown for the first time, the area gets its share of the page.
    const QList<int> sizes = splitter->sizes();
    // Applies only while the second pane still has no height: sizes of 601 and 0 become 300 and
    // 301. A division the user has dragged is left alone. isVisibleTo asks whether the area would
    // show within this page, even if the page itself is hidden now.
    if (m_modelArea->isVisibleTo(this) && sizes.size() == 2 && sizes.at(1) == 0 && sizes.at(0) > 0)
        splitter->setSizes({sizes.at(0) / 2, sizes.at(0) - sizes.at(0) / 2});
}

void TrackPlan::moveUp()
{
    MatterTrackSlots::guarded(this, [this] { GlobalUtils::createMoveUpAction(m_tvTrackPlan)->trigger(); });
}

void TrackPlan::moveDown()
{
    MatterTrackSlots::guarded(this, [this] { GlobalUtils::createMoveDownAction(m_tvTrackPlan)->trigger(); });
}

void TrackPlan::slotCreatePlan()
{
    MatterTrackSlots::guarded(this, [this] {
        if (m_planTable.isNull() || m_craftTable.isNull())
            return;
        // A plan needs a tracking item, and the first one found is its default. Without any item
        // no plan is created and the user is told where to add one.
        const QVTRecordList items = m_craftTable.createRecordList(QStringLiteral("craft_type = 'TrackItem'"));
        if (items.isEmpty()) {
            showWarning(QStringLiteral("没有跟踪事项，请在网页端添加跟踪事项！"), this);
            return;
        }
        // Clearing the selection and then setting the new record would each report a change and
        // rebuild the details. The signal is off for both, and slotSelectionChanged is called once
        // by hand. Reconnect restores it on every way out.
        connectCurrentChanged(false);
        struct Reconnect {
            TrackPlan *w;
            ~Reconnect() { w->connectCurrentChanged(true); }
        } reconnect{this};
        QVTRecord plan = m_planTable.newRecord();
        plan.setAsString(QStringLiteral("name"), TrackTables::nextPlanName());
        plan.setAsString(QStringLiteral("type"), QStringLiteral("桩基"));
        plan.setAsUInt64(QStringLiteral("craft_id"), items.items(0).id64());
        // The number is taken before the plan is appended, so the new record does not count
        // itself.
        plan.setAsInteger(QStringLiteral("order_no"), TrackPlanRules::nextOrderNo(m_planTable));
        m_planTable.append(plan);
        m_tvTrackPlan->clearSelection();
        if (QItemSelectionModel *sel = m_tvTrackPlan->selectionModel())
            sel->clearCurrentIndex();
        // The record has to be in the table first: currentPlan treats one that is not as no plan,
        // and the details would stay empty.
        m_tvTrackPlan->gridSource()->setCurrentRecord(plan);
        slotSelectionChanged();
        emit sigSetBtnDeletePlanEnabled(true);
        m_tvTrackPlan->setFocus();
    });
}

void TrackPlan::slotDeletePlan()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord plan = currentPlan();
        if (plan.isNull() || m_planTable.isNull())
            return;
        if (askQuestion(QStringLiteral("是否删除选中的跟踪计划？"), QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::No)
            return;
        m_planTable.remove(plan);
        // With no plan left, the states are switched off directly. currentPlan now returns a null
        // record, which differs from the removed one in m_currentPlan, so the call below empties
        // the details.
        if (m_planTable.recordCount() == 0) {
            emit sigSetBtnDeletePlanEnabled(false);
            emit sigCanMoveUp(false);
            emit sigCanMoveDown(false);
            slotSelectionChanged();
        }
    });
}

void TrackPlan::slotTrackSetting()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord plan = currentPlan();
        const quint64 item = plan.isNull() ? 0 : plan.asUInt64(QStringLiteral("craft_id"));
        MatterTrackSetting dlg(item, this);
        // The page is refreshed only if the item used by the current plan was among the changed
        // ones; changes to other items do not affect the rows on show.
        if (dlg.exec() != QDialog::Accepted || !dlg.changedCraftIds().contains(item))
            return;
        // Forgetting the plan makes the comparison in slotSelectionChanged fail, which forces a
        // reset although the same plan is still current.
        m_currentPlan = QVTRecord();
        slotSelectionChanged();
        if (m_modelArea)
            m_modelArea->refreshProcedureColor();
    });
}

// Writes the location drawings of the chosen plans, then asks whether to upload them. Declining
// ends here, with the drawings written but neither recorded nor committed.
void TrackPlan::slotExportTrackPlanDwg()
{
    MatterTrackSlots::guarded(this, [this] {
        // The inner block destroys the dialog before the export starts; only the chosen ids are
        // carried out of it.
        QList<quint64> planIds;
        {
            ExportTrackPlanDwgWgt dlg(this);
            if (dlg.exec() != QDialog::Accepted)
                return;
            planIds = dlg.checkedPlanIds();
        }
        if (planIds.isEmpty())
            return;
        ProgressHider hider{Global::s_pProgressBar};
        if (hider.bar) {
            hider.bar->SetVisible(true);
            // Two steps more than there are plans, so three plans give a maximum of five.
            hider.bar->SetMaximum(planIds.size() + 2);
        }
        // Changes the text on each call but moves the bar only when advance is set, so a step can
        // report several texts. Without a shared window it does nothing and the export still runs.
        auto progress = [&hider](const QString &text, bool advance) {
            if (!hider.bar)
                return;
            if (advance)
                hider.bar->GotoNextPos();
            // The temporary wide string lives until the end of this statement, so the pointer is
            // valid during the call but must not be kept.
            hider.bar->SetDescription(text.toStdWString().c_str());
        };
        LocateDrawingExport::Outcome outcome =
            LocateDrawingExport::writeDrawings(planIds, LocateDrawingFiles::drawingFolder(), progress);
        if (!LocateDrawingExport::askUploadDrawings(outcome.written, outcome.failed, this))
            return;
        const bool committed = LocateDrawingExport::recordAndCommit(planIds, outcome.written);
        showCaptionedWarning(QStringLiteral("导出定位图纸"),
                             committed ? QStringLiteral("定位图纸上传完成！") : QStringLiteral("定位图纸上传出错！"), this);
    });
}

void TrackPlan::slotRelateEdo()
{
    m_trackDetail->relateEdo(false);
}

void TrackPlan::slotRelateEdoGroup()
{
    m_trackDetail->relateEdo(true);
}

void TrackPlan::slotCreateDetail()
{
    m_trackDetail->createDetail();
}

void TrackPlan::slotDeleteDetail()
{
    m_trackDetail->deleteDetail();
}

void TrackPlan::slotBatchWriteData()
{
    m_trackDetail->batchWriteData();
}

void TrackPlan::slotModelShow() {}

// Turns the link from details to model on or off. The stored connection keeps a repeated state
// from connecting twice.
void TrackPlan::slotModelSel(int state)
{
    m_modelSel = state == Qt::Checked;
    // Runs once at the switch so that rows already selected are highlighted without waiting for
    // the next change. When switched off, it returns at its first test.
    highlightSelectedDetails();
    if (m_modelSel && !m_detailRelay)
        m_detailRelay = connect(m_trackDetail, &TrackDetailWgt::sigSelectionChanged, this, &TrackPlan::highlightSelectedDetails);
    if (!m_modelSel && m_detailRelay) {
        disconnect(m_detailRelay);
        m_detailRelay = QMetaObject::Connection();
    }
}

// Collects the element ids of the selected detail rows and hands them to the model area. With no
// rows selected it returns early and the present highlight stays.
void TrackPlan::highlightSelectedDetails()
{
    if (!m_modelSel || !m_modelArea || !m_modelArea->isVisible())
        return;
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecordList rows = m_trackDetail->selectedRecords();
        if (rows.isEmpty())
            return;
        const QVTTable details = TrackTables::table(QStringLiteral("matter_track_detail"));
        if (details.isNull())
            return;
        // A set, because several selected rows can be linked to the same element.
        QSet<quint64> ids;
        for (int i = 0; i < rows.count(); ++i) {
            // The grid rows are used for their ids only; the links to elements hang on the record
            // of the same id in the detail table, so that one is looked up. Rows without such a
            // record are skipped.
            const QVTRecord component = details.findByID64(rows.items(i).id64());
            if (component.isNull())
                continue;
            // A link whose element id is 0 points to no element and is left out.
            for (const QVTRecord &link : component.detailRecords(QStringLiteral("matter_track_detail_edo")))
                if (const quint64 id = link.asUInt64(QStringLiteral("edo_id")))
                    ids.insert(id);
        }
        m_modelArea->slotHighlightEdos(ids);
    });
}

// Also runs when only the column changes, since that moves the current cell too. The move states
// are then sent again, but the costly reset happens only if the plan itself is another one.
void TrackPlan::slotSelectionChanged()
{
    const QModelIndex current = m_tvTrackPlan->currentIndex();
    const QAbstractItemModel *model = m_tvTrackPlan->model();
    emit sigCanMoveUp(current.isValid() && current.row() != 0);
    // Up and down are both off without a current row. With three plans, row 2 equals 3 - 1, so
    // down is off there.
    emit sigCanMoveDown(current.isValid() && model && current.row() != model->rowCount(current.parent()) - 1);
    const QVTRecord plan = currentPlan();
    if (plan != m_currentPlan) {
        m_currentPlan = plan;
        slotResetDetailWgt();
    }
}

// Resets without comparing plans, so it also serves when the same plan has new content.
void TrackPlan::slotResetDetailWgt()
{
    const QVTRecord plan = currentPlan();
    m_trackDetail->resetTrackPlan(plan);
    emit sigSetBtnDeletePlanEnabled(!plan.isNull());
}

void TrackPlan::slotSyncEndUpdate()
{
    // An update can change the rows of the plan on show while the plan stays the same, so the
    // comparison in slotSelectionChanged would miss it.
    slotResetDetailWgt();
}

void TrackPlan::slotPrintQR()
{
    // Works only as a slot of a button: sender() is null on a direct call, and then nothing
    // happens. The id to print travels in the button's "ID" property and reads as 0 if that is not
    // set.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    PrintQRTrackPlan dlg(this, button->property("ID").toULongLong());
    dlg.exec();
}

// Takes over a new tracking item when its combo box closes. Editors of another kind and an
// unchanged choice are ignored, so leaving the cell costs no question.
void TrackPlan::slotCloseEditor(QWidget *editor)
{
    MatterTrackSlots::guarded(this, [&] {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo)
            return;
        // Read before any question: the closed editor goes away later.
        const quint64 chosen = combo->currentData(Qt::UserRole).toULongLong();
        QVTRecord plan = currentPlan();
        if (plan.isNull() || chosen == plan.asUInt64(QStringLiteral("craft_id")))
            return;
        // The tip is hidden first so that it does not stay over the question or the rebuilt grid.
        if (XToolTipFrame *tip = m_tvTrackPlan->toolTipFrame())
            tip->hide();
        const QVTRecordList components = plan.detailRecords(QStringLiteral("matter_track_detail"));
        if (!components.isEmpty()) {
            // Asked before anything is written: answering no keeps both the old item and its rows.
            // A plan without rows changes its item without a question.
            if (askQuestion(QStringLiteral("改变跟踪事项将会删除所有构件明细，是否继续？"), QMessageBox::Yes | QMessageBox::No,
                            this) == QMessageBox::No)
                return;
            // The rows belong to the old item, so they are removed before the new one is stored
            // and the details are rebuilt.
            m_planTable.model().batchRemoveRecord(components);
        }
        plan.setAsUInt64(QStringLiteral("craft_id"), chosen);
        // The plan is the same record as before, so it has to be forgotten for the next call to
        // rebuild the details.
        m_currentPlan = QVTRecord();
        slotSelectionChanged();
    });
}

// The way from model to details, active under the same conditions as highlightSelectedDetails.
void TrackPlan::slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes)
{
    if (!m_modelSel || !m_modelArea || !m_modelArea->isVisible())
        return;
    // Selecting rows would otherwise emit sigSelectionChanged, run highlightSelectedDetails and
    // send the selection back to the model it came from. The former state is restored afterwards,
    // not simply false, in case a caller had already blocked the signals.
    const bool blocked = m_trackDetail->blockSignals(true);
    m_trackDetail->selectNodes(hashNodes);
    m_trackDetail->blockSignals(blocked);
}

void TrackPlan::slotCtrlShowModel()
{
    if (m_modelArea)
        m_modelArea->slotCtrlShowModel();
}

void TrackPlan::slotHideEdo()
{
    if (m_modelArea)
        m_modelArea->slotHideEdo();
}

void TrackPlan::slotCancedHide()
{
    if (m_modelArea)
        m_modelArea->slotCancedHide();
}

void TrackPlan::slotTableViewReset() {}

// Called before a field of a plan is written. Only the two plan dates are handled; for other
// fields, and when a date is cleared, it returns with accept untouched and the normal write goes
// on.
void TrackPlan::onBeforeUpdatePlanDate(IQVTField *f, const QVariant &newValue, bool, bool *accept)
{
    QVTField field(f);
    if (field.isNull() || !newValue.isValid() || newValue.isNull())
        return;
    const QString name = field.name();
    const bool start = name == QLatin1String("plan_start_date");
    if (!start && name != QLatin1String("plan_finish_date"))
        return;
    // The writes below are updates of the same table and would call this handler again. Reattach
    // puts it back on every return.
    detachDateHandler();
    struct Reattach {
        TrackPlan *w;
        ~Reattach() { w->attachDateHandler(); }
    } reattach{this};
    QVTRecord record = field.record();
    const QDate date = TrackPlanRules::dateOfValue(newValue);
    // Both stored dates are read before anything is written, as the rules compare the new date
    // with the old pair.
    const QDate storedStart = TrackPlanRules::dateOfValue(record.asString(QStringLiteral("plan_start_date")));
    const QDate storedFinish = TrackPlanRules::dateOfValue(record.asString(QStringLiteral("plan_finish_date")));
    const TrackPlanRules::DateWrites w = TrackPlanRules::planDateWrites(start, date, storedStart, storedFinish);
    // If the rules do not take the edit over, accept stays as it was and the engine writes the
    // value itself.
    if (!w.handled)
        return;
    // The other date first, then the edited one; the engine's own write is refused.
    const QString iso = QStringLiteral("yyyy-MM-dd");
    if (start) {
        // An invalid date here means that the other date needs no change, so it is not written.
        if (w.finish.isValid())
            record.setAsString(QStringLiteral("plan_finish_date"), w.finish.toString(iso));
        record.setAsString(QStringLiteral("plan_start_date"), w.start.toString(iso));
    } else {
        if (w.start.isValid())
            record.setAsString(QStringLiteral("plan_start_date"), w.start.toString(iso));
        record.setAsString(QStringLiteral("plan_finish_date"), w.finish.toString(iso));
    }
    // Both values are already stored as text by now; letting the engine go on would write the
    // edited field a second time with the raw value.
    if (accept)
        *accept = false;
}
