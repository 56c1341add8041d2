/*
 * Shows the component rows of one tracking plan in a grid and runs the commands that act on them.
 * resetTrackPlan comes first: it fills m_table for the plan and then builds the grid's columns and
 * view from that table. After that, a changed selection runs slotUpdateBatchSetting, which notes
 * the field a batch write would fill and emits the button states, and batchWriteData later uses
 * the noted field. The buttons themselves live outside and learn their state through signals. Work
 * that can fail runs inside MatterTrackSlots::guarded, so cleanup is placed after that call or in
 * small local destructors.
 */
#include "TrackDetailWgt.h"

#include "BatchSettingTrackCode.h"
#include "GuardedSlot.h"
#include "MatterTrackPersonSelectorDelegate.h"
#include "TrackDetailLayout.h"

#include <ContextMenuTableView.h>
#include <Edo.h>
#include <EdoManager.h>
#include <GridMoveActions.h>
#include <KRVTableView.h>
#include <KorvanHeaderView.h>
#include <MessageBoxes.h>
#include <ModelRelateDlg.h>
#include <ProgressBar.h>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMap>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QVTCustomRowNode.h>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTTableSchema.h>
#include <QVTView.h>
#include <TrackTables.h>

#include <memory>

namespace {

// Closes a progress bar however the work ends.
struct ProgressCloser {
    ProgressBar *bar;
    // The bar is borrowed, not owned. Declare the closer after the bar, because locals are
    // destroyed in reverse order and the bar must still exist when this runs.
    ~ProgressCloser()
    {
        if (bar)
            bar->close();
    }
};

} // namespace

TrackDetailWgt::TrackDetailWgt(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TrackDetailWgt"));
    setWindowTitle(QStringLiteral("Form"));
    resize(726, 371);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tvTrackPlanDetail = new ContextMenuTableView(this);
    m_tvTrackPlanDetail->setObjectName(QStringLiteral("m_tvTrackPlanDetail"));
    // The selector matches by object name, so the border is lost if the name set above changes
    // without this string.
    m_tvTrackPlanDetail->setStyleSheet(QStringLiteral("QFrame#m_tvTrackPlanDetail\n{\n\tborder:1px solid rgb(221, 221, 221);\n}"));
    // Cells are selected singly, not by row, because the batch field is worked out from the
    // selected cells. Code that wants whole rows has to select the full column range itself, as
    // selectNodes does.
    m_tvTrackPlanDetail->setSelectionBehavior(QAbstractItemView::SelectItems);
    layout->addWidget(m_tvTrackPlanDetail);

    auto *delegate = new MatterTrackPersonSelectorDelegate(m_tvTrackPlanDetail->gridSource(), m_tvTrackPlanDetail);
    m_tvTrackPlanDetail->setItemDelegate(delegate);
    if (KorvanHeaderView *header = m_tvTrackPlanDetail->horizontalHeader()) {
        header->setHeaderBackgroundColor(QColor(245, 245, 245));
        header->setHeaderLineColor(QColor(221, 221, 221));
    }

    // The table object has no window of its own, so its messages come back here and are shown with
    // this widget as parent.
    m_table.setNotify([this](const QString &text) { showInformation(text, this); });
    m_tvTrackPlanDetail->setIsShowHint(true, true, true);
    connectSelection();
}

TrackDetailWgt::~TrackDetailWgt() = default;

// May be called repeatedly: Qt::UniqueConnection makes a second connect to the same selection
// model do nothing, and a new selection model gets both connections. resetTrackPlan relies on
// this, as it cuts one of the two and then calls this for both.
void TrackDetailWgt::connectSelection()
{
    QItemSelectionModel *sel = m_tvTrackPlanDetail->selectionModel();
    if (!sel)
        return;
    connect(sel, &QItemSelectionModel::currentChanged, this, &TrackDetailWgt::sigSelectionChanged, Qt::UniqueConnection);
    connect(sel, &QItemSelectionModel::selectionChanged, this, &TrackDetailWgt::slotUpdateBatchSetting, Qt::UniqueConnection);
}

int TrackDetailWgt::columnWidth(const QString &caption) const
{
    return TrackDetailLayout::columnWidth(caption, m_tvTrackPlanDetail->horizontalHeader()->fontMetrics());
}

// Builds the columns from the present content of m_table, so the table has to be reset for the
// plan before this is called. Widths are measured with the header's font.
QVTGridSetting *TrackDetailWgt::createGridSetting() const
{
    return TrackDetailLayout::createGridSetting(m_table, m_tvTrackPlanDetail->horizontalHeader()->fontMetrics());
}

// Rebuilds table, columns and view for the plan. A null plan is accepted: it goes through the same
// steps and turns the create button off. Batch and delete start disabled, since a rebuilt grid has
// no selection the user made.
void TrackDetailWgt::resetTrackPlan(const QVTRecord &plan)
{
    m_batchField.clear();
    QVTGridDataSource *source = m_tvTrackPlanDetail->gridSource();
    // The source stays inactive while its table is refilled, so the grid does not follow
    // half-built content.
    source->setActive(false);
    emit sigSetBtnCreateElementEnabled(!plan.isNull());
    emit sigSetBtnBatchWriteDataEnabled(false);
    emit sigSetBtnDeleteDetailEnabled(false);

    std::unique_ptr<ProgressBar> bar;
    // The bar is created at the first report, so a reset that reports nothing opens no window, and
    // the first maximum sets the range. The callback holds a reference to the local pointer, which
    // is why it must be replaced by an empty one before this method returns.
    m_table.setProgress([&bar](int value, int maximum) {
        if (!bar) {
            bar = std::make_unique<ProgressBar>(nullptr, 0, 100);
            bar->UpdatePrompt(QStringLiteral("正在准备数据..."));
            bar->SetMaxRange(maximum);
            bar->ShowImmediately();
        }
        bar->UpdateProgress(value);
    });
    QItemSelectionModel *sel = m_tvTrackPlanDetail->selectionModel();
    // Only the batch update is cut off: it would read cells and fields while they are being
    // replaced. connectSelection below restores it.
    if (sel)
        disconnect(sel, &QItemSelectionModel::selectionChanged, this, &TrackDetailWgt::slotUpdateBatchSetting);
    const bool done = MatterTrackSlots::guarded(this, [&] {
        m_table.reset(plan);
        // Filling is over here, so the bar goes before the columns and the view are built. The
        // same two steps after the guarded call cover a rebuild that stopped earlier.
        m_table.setProgress(TrackDetailTable::Progress());
        if (bar)
            bar->close();
        // The columns are derived from the table, so this has to follow m_table.reset, and the
        // view is set once the columns are known.
        source->setGridSetting(createGridSetting());
        m_tvTrackPlanDetail->setViews({m_table.table().createView(QString())});
    });
    // However the rebuild ended: no progress left open, the grid usable.
    m_table.setProgress(TrackDetailTable::Progress());
    if (bar)
        bar->close();
    // A failed rebuild may stop before the grid got its new setting or view, so the source is
    // switched on again by hand.
    if (!done)
        source->setActive(true);
    // Asks the grid for its selection model afresh instead of using the pointer taken above, in
    // case the new view brought another one.
    connectSelection();
    emitMoveStates();
}

// Derives both states from the current row. With five rows and row 4 current, 4 + 1 equals the row
// count and down is off; with row 0 current, up is off.
void TrackDetailWgt::emitMoveStates()
{
    const QModelIndex current = m_tvTrackPlanDetail->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    emit sigCanMoveUp(current.isValid() && row != 0);
    emit sigCanMoveDown(m_tvTrackPlanDetail->model() && m_tvTrackPlanDetail->model()->rowCount() != row + 1);
}

void TrackDetailWgt::createDetail()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecord row = m_table.createDetail();
        if (row.isNull())
            return;
        // The old selection and current cell are dropped first, so the new row does not join cells
        // that were selected before.
        m_tvTrackPlanDetail->clearSelection();
        if (QItemSelectionModel *sel = m_tvTrackPlanDetail->selectionModel())
            sel->clearCurrentIndex();
        m_tvTrackPlanDetail->gridSource()->setCurrentRecord(row);
    });
}

// Copies the grid's selected records into a list of its own, which stays as it is when the
// selection changes later, for example while rows are being removed.
QVTRecordList TrackDetailWgt::selectedRecords() const
{
    QVTRecordList out = QVTRecordList::create();
    for (const QVTRecord &r : m_tvTrackPlanDetail->selectedRecords())
        out.add(r);
    return out;
}

void TrackDetailWgt::deleteDetail()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecordList rows = selectedRecords();
        // Returns before the question, so the user is not asked to confirm deleting nothing.
        if (rows.isEmpty())
            return;
        if (askQuestion(QStringLiteral("是否删除选中的构件明细？"), QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::No)
            return;
        ProgressBar bar(nullptr, 0, 100);
        bar.UpdatePrompt(QStringLiteral("正在删除..."));
        bar.SetMaxRange(rows.count());
        bar.ShowImmediately();
        // The callback ignores the maximum it is given, because the range was already set to the
        // number of rows.
        m_table.removeRows(rows, [&bar](int value, int) { bar.UpdateProgress(value); });
        // With the table empty there is nothing left to delete or move, so these buttons are
        // switched off directly instead of waiting for a selection change.
        if (m_table.table().recordCount() == 0) {
            emit sigSetBtnDeleteDetailEnabled(false);
            emit sigCanMoveUp(false);
            emit sigCanMoveDown(false);
        }
        bar.close();
    });
}

void TrackDetailWgt::moveUp()
{
    MatterTrackSlots::guarded(this, [this] { GlobalUtils::createMoveUpAction(m_tvTrackPlanDetail)->trigger(); });
}

void TrackDetailWgt::moveDown()
{
    MatterTrackSlots::guarded(this, [this] { GlobalUtils::createMoveDownAction(m_tvTrackPlanDetail)->trigger(); });
}

bool TrackDetailWgt::hasGridFocus() const
{
    return m_tvTrackPlanDetail->hasFocus();
}

// Selects the rows that belong to the given elements; only the keys, the element ids, are used.
// The old selection is cleared before the search, so ids without a row leave the grid with nothing
// selected.
void TrackDetailWgt::selectNodes(const QHash<quint64, EdoNode *> &nodes)
{
    // The table is null until a plan has been set up, and then there are no rows to search.
    if (m_table.table().isNull())
        return;
    m_tvTrackPlanDetail->clearSelection();
    QItemSelectionModel *sel = m_tvTrackPlanDetail->selectionModel();
    if (!sel)
        return;
    sel->clearCurrentIndex();
    QVTDataSourceModel *model = m_tvTrackPlanDetail->dataSourceModel();
    QItemSelection selection;
    QModelIndex last;
    for (const QVTRecord &row : m_table.rowsOfElements(nodes.keys())) {
        const QModelIndex first = model->indexOf(row, 0);
        if (!first.isValid())
            continue;
        // The range runs from column 0 to the last column, because the grid selects single cells
        // and would otherwise mark just the first one.
        const QModelIndex end = model->index(first.row(), model->columnCount() - 1, first.parent());
        selection.select(first, end);
        last = first;
    }
    // All ranges are applied in one call, so listeners get one selection change instead of one per
    // row.
    sel->select(selection, QItemSelectionModel::Select);
    if (last.isValid())
        m_tvTrackPlanDetail->scrollTo(last, QAbstractItemView::EnsureVisible);
}

// Returns an entry for each selected cell. A cell without a row node or field keeps its column and
// gets an empty name, so the batch rules see it and can judge the selection as a whole.
QList<TrackDetailTable::Cell> TrackDetailWgt::selectedCells() const
{
    QList<TrackDetailTable::Cell> cells;
    QItemSelectionModel *sel = m_tvTrackPlanDetail->selectionModel();
    if (!sel)
        return cells;
    QVTDataSourceModel *model = m_tvTrackPlanDetail->dataSourceModel();
    for (const QModelIndex &index : sel->selectedIndexes()) {
        QVTCustomRowNode *node = model->rowNode(index);
        const QVTField field = node ? m_tvTrackPlanDetail->dataSource()->cellField(node, index.column()) : QVTField();
        cells.append({index.column(), field.isNull() ? QString() : field.name()});
    }
    return cells;
}

void TrackDetailWgt::slotUpdateBatchSetting()
{
    const QList<TrackDetailTable::Cell> cells = selectedCells();
    const QString field = TrackDetailTable::batchFieldOf(cells);
    // The last usable field name is kept when the new selection has none. The button state below
    // follows the new selection, not the stored name.
    if (!field.isEmpty())
        m_batchField = field;
    emit sigSetBtnBatchWriteDataEnabled(!field.isEmpty());
    emitMoveStates();
    emit sigSetBtnDeleteDetailEnabled(true);
    m_tvTrackPlanDetail->setRangeFillingStyle(TrackDetailTable::rangeFillingStyle(cells));
}

void TrackDetailWgt::batchWriteData()
{
    MatterTrackSlots::guarded(this, [this] {
        const QVTRecordList rows = selectedRecords();
        if (rows.isEmpty() || m_batchField.isEmpty())
            return;
        // Set by batchElements. If it stays false, no selected row can take batch data, and the
        // user is told so before the dialog opens.
        bool anySingle = false;
        const QList<Edo *> elements = m_table.batchElements(rows, &anySingle);
        if (!anySingle) {
            QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("组合图元或无模型构件不能批量填报数据"), QMessageBox::Ok);
            return;
        }
        BatchSettingTrackCode dlg;
        dlg.initData(m_table.plan(), QVector<Edo *>(elements.begin(), elements.end()));
        dlg.setWindowTitle(QStringLiteral("批量填报数据"));
        if (dlg.exec() != QDialog::Accepted)
            return;
        const QVector<quint64> ids = dlg.selectedPropertyIds();
        // The selection is read again after the dialog has closed, so the write goes to the rows
        // selected at that moment. Both the rows and the field must be known; the check at the top
        // covers the field.
        m_table.batchWrite(selectedRecords(), m_batchField, QList<quint64>(ids.begin(), ids.end()));
    });
}

// Lets the user choose the model elements of the current plan and applies the choice to its rows;
// group is handed on to applyRelations. Nothing is changed until the dialog is accepted.
void TrackDetailWgt::relateEdo(bool group)
{
    // The dialog runs its own event loop, so the same command can arrive again while it is open.
    // The flag turns that second call away, and Clear resets it on every way out, including the
    // early return for a null plan.
    if (m_relating)
        return;
    m_relating = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{m_relating};
    const QVTRecord plan = m_table.plan();
    if (plan.isNull())
        return;
    MatterTrackSlots::guarded(this, [&] {
        ModelRelateDlg dlg(this, false);
        // Goes through the rows of all plans, not just this one, because the dialog must also know
        // which elements are taken elsewhere.
        const QVTTable details = TrackTables::table(QStringLiteral("matter_track_detail"));
        for (int i = 0; i < details.recordCount(); ++i) {
            const QVTRecord d = details.records(i);
            const QVTRecord owner = d.fieldByName(QStringLiteral("matter_track_id")).masterRecord();
            // A row whose plan is gone has no owner to compare or name, so its elements count for
            // neither side.
            if (owner.isNull())
                continue;
            for (const QVTRecord &rel : d.detailRecords(QStringLiteral("matter_track_detail_edo"))) {
                const quint64 edo = rel.asUInt64(QStringLiteral("edo_id"));
                if (edo == 0)
                    continue;
                // While plan B is edited, an element linked to a row of plan A goes to
                // otherRelates, with A's name stored beside it; one linked to a row of B goes to
                // curRelates.
                if (owner.id64() == plan.id64())
                    dlg.curRelates().insert(edo, rel);
                else
                    dlg.otherRelates().insert(edo, rel);
                dlg.itemNames().insert(edo, owner.asString(QStringLiteral("name")));
            }
        }
        dlg.setShowSliceInSegment(false);
        dlg.setRelateState(plan.asInteger(QStringLiteral("relate_type")));
        dlg.setItemNavigationVisible(false);
        dlg.setCurrentItemName(plan.asString(QStringLiteral("name")));
        dlg.syncFiltersToRelations();
        if (dlg.exec() != QDialog::Accepted)
            return;
        QVTGridDataSource *source = m_tvTrackPlanDetail->gridSource();
        source->setActive(false);
        // Declared before the bar, so it is destroyed after it: the progress is closed first and
        // then the grid becomes active again, also when applyRelations fails.
        struct Reactivate {
            QVTGridDataSource *s;
            ~Reactivate() { s->setActive(true); }
        } reactivate{source};
        ProgressBar bar(nullptr, 0, 100);
        ProgressCloser closer{&bar};
        bar.UpdatePrompt(QStringLiteral("正在应用..."));
        bar.SetMaxRange(10);
        bar.ShowImmediately();
        m_table.applyRelations(dlg.relationSets(), dlg.relateState(), group,
                               [&bar](int value, int) { bar.UpdateProgress(value); });
        // The rows may have been replaced, so the field noted from the old selection no longer
        // counts and the user has to select cells again.
        emit sigSetBtnBatchWriteDataEnabled(false);
        m_batchField.clear();
    });
}
