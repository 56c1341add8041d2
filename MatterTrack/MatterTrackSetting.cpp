/*
 * Builds a dialog with two grids, one filtered to the procedures below the chosen tracking item,
 * the other to its expand columns, both editing the tables directly. The constructor opens a
 * transaction before it builds the grids; slotOk ends it, while closeEvent and the destructor roll
 * it back, with m_inTransaction deciding whether there is still something to do. Choosing another
 * item refilters the existing views inside the same transaction. Meanwhile the ids of items whose
 * expand columns were touched gather in m_changedCraftIds for the caller.
 */
#include "MatterTrackSetting.h"

#include "GuardedSlot.h"
#include "MatterTrackEventHandler.h"
#include "MatterTrackResources.h"
#include "PXMMatterTrackCkrDelegate.h"
#include "TrackTables.h"

#include <ExpandValues.h>
#include <GridMoveActions.h>
#include <MessageBoxes.h>
#include <ToolBar.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVTFieldEventHandlers.h>
#include <QVTFilterText.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTModel.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>
#include <QVTViewInfo.h>

bool trackSettingChanged = false;

namespace {

const char *const kColorLayout = ":/MatterTrack/Res/KQZ/MatterTrack/ProcedureColor.KQZ";
const char *const kExpandLayout = ":/MatterTrack/Res/KQZ/MatterTrack/CraftExpandColumn.KQZ";

QString colorFilter(quint64 craftId)
{
    // Matches two levels: for item 5, rows whose parent is 5 and rows whose parent's parent is 5.
    // One arg() call is enough because it replaces every occurrence of %1.
    return QStringLiteral("((parent_id = %1) or (~parent_id.parent_id = %1))").arg(QVTFilterText::number(craftId));
}

QString expandFilter(quint64 craftId)
{
    return QStringLiteral("craft_id = %1").arg(QVTFilterText::number(craftId));
}

// A grid on one view of the table: data source, its model and the view.
void buildGrid(QWidget *box, const char *layout, const QVTView &view, QVTGridDataSource *&source,
               QVTGridDataSourceModel *&model, QVTTableView *&grid)
{
    // The three objects are created with the box as parent and handed back through the reference
    // parameters, so the dialog's members only borrow them.
    source = new QVTGridDataSource(box);
    source->setGridSettingFileName(QLatin1String(layout));
    source->setViews({view});
    model = new QVTGridDataSourceModel(box);
    model->setDataSource(source);
    model->setViewInfos({QVTViewInfo(true, true, true, -1, view)});
    grid = new QVTTableView(box);
    grid->setModel(model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    source->setActive(true);
}

QVTView firstView(const QVTGridDataSource *source)
{
    const QList<QVTViewNode *> nodes = source->viewNodes();
    // Without nodes the result is a null view, which callers test before they set a filter.
    return nodes.isEmpty() ? QVTView() : nodes.first()->view();
}

} // namespace

MatterTrackSetting::MatterTrackSetting(quint64 craftId, QWidget *parent)
    : QDialog(parent), m_craftId(craftId)
{
    // The grid layouts lie under ":/" resource paths, so the resources must be registered before
    // the two boxes are built.
    MatterTrackResources::init();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setMinimumSize(660, 500);
    setWindowTitle(QStringLiteral("跟踪设置"));

    m_expandTable = TrackTables::table(QStringLiteral("matter_track_expand_column"));
    m_craftTable = TrackTables::table(QStringLiteral("craft_library"));
    if (m_craftTable) {
        // Opened before the grids exist, so that no edit can precede it. Without the craft table
        // there is no transaction, the flag stays false, and slotOk and the rollback leave the
        // model alone.
        m_craftTable.model().beginTransaction();
        m_inTransaction = true;
    }

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(buildColorBox());
    top->addWidget(buildExpandBox());
    auto *side = new QVBoxLayout;
    side->setContentsMargins(2, 2, 2, 2);
    side->addStretch();
    side->addSpacing(10);
    side->addStretch();
    top->addLayout(side);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(5);
    bottom->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    connect(ok, &QPushButton::clicked, this, &MatterTrackSetting::slotOk);
    bottom->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->setContentsMargins(5, 0, 5, 5);

    // Created even when the table is missing; attaching and detaching both depend on the same test
    // of m_expandTable and must use the same field pattern and handle.
    m_fieldHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &MatterTrackSetting::onExpandColumnFieldChanged);
    if (m_expandTable)
        attachAfterUpdateFieldEvent(m_expandTable, QStringLiteral("*"), m_fieldHandler->handle(), true, true);
}

MatterTrackSetting::~MatterTrackSetting()
{
    // Detached before the rollback, so that values being restored cannot call back into a dialog
    // that is being destroyed.
    if (m_expandTable)
        detachAfterUpdateFieldEvent(m_expandTable, QStringLiteral("*"), m_fieldHandler->handle(), true);
    // Destroyed without being closed (with its parent): nothing of the
    // dialog may stay in the main model half done.
    rollbackTransaction();
    // The child widgets, and the sources with them, are deleted by the base class only after this
    // object's members. The raw handler pointers must therefore leave the lists here, or the
    // sources would outlive the handler they point to.
    m_colorSource->queryEditHideEventList().remove(m_cellEvents.get());
    m_colorSource->queryCellValueEventList().remove(m_cellEvents.get());
}

QGroupBox *MatterTrackSetting::buildColorBox()
{
    auto *box = new QGroupBox(QStringLiteral("工序颜色设置"), this);
    box->setBaseSize(335, 450);
    QVTView view = m_craftTable ? m_craftTable.createView() : QVTView();
    if (view)
        view.setFilter(colorFilter(m_craftId));
    buildGrid(box, kColorLayout, view, m_colorSource, m_colorModel, m_colorView);

    auto *bar = new ToolBar(box);
    bar->setFixedHeight(32);
    bar->addWidget(new QLabel(QStringLiteral("当前跟踪事项："), bar));
    m_craftCombo = new QComboBox(bar);
    m_craftCombo->setFixedWidth(200);
    bar->addWidget(m_craftCombo);
    if (m_craftTable) {
        const QVTRecordList items = m_craftTable.createRecordList(QStringLiteral("craft_type = 'TrackItem'"));
        for (int i = 0; i < items.count(); ++i) {
            const QVTRecord item = items.records(i);
            m_craftCombo->addItem(item.asString(QStringLiteral("name")), QVariant::fromValue(item.id64()));
        }
    }
    // Selected before the signal is connected: slotCurrentIndexChanged uses m_actAdd and
    // m_expandSource, which buildExpandBox creates later. An id that is not in the list gives -1,
    // leaving the combo box without a selection.
    m_craftCombo->setCurrentIndex(m_craftCombo->findData(QVariant::fromValue(m_craftId)));
    connect(m_craftCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MatterTrackSetting::slotCurrentIndexChanged);

    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_colorView);

    m_cellEvents = std::make_unique<MatterTrackEventHandler>();
    m_colorSource->queryEditHideEventList().append(m_cellEvents.get());
    m_colorSource->queryCellValueEventList().append(m_cellEvents.get());
    // A view does not take ownership of its item delegate, so the view is also passed as the
    // parent.
    m_colorView->setItemDelegate(new PXMMatterTrackCkrDelegate(m_colorView));
    return box;
}

QGroupBox *MatterTrackSetting::buildExpandBox()
{
    auto *box = new QGroupBox(QStringLiteral("扩展列设置"), this);
    box->setBaseSize(335, 450);
    QVTView view = m_expandTable ? m_expandTable.createView() : QVTView();
    if (view) {
        view.setFilter(expandFilter(m_craftId));
        view.sort(QStringLiteral("order_no"));
    }
    buildGrid(box, kExpandLayout, view, m_expandSource, m_expandModel, m_expandView);

    auto *bar = new ToolBar(box);
    bar->setFixedHeight(32);
    m_actAdd = bar->addAction(QStringLiteral("添加"));
    connect(m_actAdd, &QAction::triggered, this, &MatterTrackSetting::slotRecAdd);
    m_actDelete = bar->addAction(QStringLiteral("删除"));
    connect(m_actDelete, &QAction::triggered, this, &MatterTrackSetting::slotRecDel);
    m_actUp = GlobalUtils::createMoveUpAction(m_expandView);
    m_actDown = GlobalUtils::createMoveDownAction(m_expandView);
    for (QAction *move : {static_cast<QAction *>(m_actUp), static_cast<QAction *>(m_actDown)}) {
        move->setEnabled(false);
        bar->addAction(move);
    }

    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_expandView);

    // A new column is stored with the item's id, so adding needs an item; 0 means none is chosen.
    m_actAdd->setEnabled(m_craftId != 0);
    const bool hasRows = view && view.recordCount() > 0;
    // Makes the first column in order_no order current, so that Delete has a row to act on from
    // the start.
    if (hasRows)
        m_expandSource->setCurrentRecord(view.records(0));
    m_actDelete->setEnabled(hasRows);
    connect(m_expandModel, &QVTGridDataSourceModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { slotCraftExpandColumnRecordChanged(current); });
    return box;
}

int MatterTrackSetting::checkExpandDataValues()
{
    return ExpandValues::clearInvalid();
}

void MatterTrackSetting::slotOk()
{
    MatterTrackSlots::guarded(this, [this] {
        // Text still in an open cell editor has to reach the table before the transaction ends.
        m_expandView->commitDataAndCloseEditor();
        if (m_inTransaction) {
            m_craftTable.model().endTransaction();
            // Cleared so that the destructor does not roll back what was just kept. It happens
            // only after endTransaction returns: if that call threw, the flag would stay set and
            // closing would still roll back.
            m_inTransaction = false;
        }
        // Runs after the transaction has ended, so it works on the column types as kept. The
        // number of emptied values is not used here.
        checkExpandDataValues();
        trackSettingChanged = true;
        accept();
    });
}

void MatterTrackSetting::slotRecAdd()
{
    MatterTrackSlots::guarded(this, [this] {
        if (!m_expandTable || m_craftId == 0)
            return;
        QVTRecord column = m_expandTable.newRecord();
        column.setAsString(QStringLiteral("name"), TrackTables::nextExpandColumnName(m_craftId));
        column.setAsInteger(QStringLiteral("type"), 1);
        column.setAsUInt64(QStringLiteral("craft_id"), m_craftId);
        column.setAsInteger(QStringLiteral("order_no"), 0);
        m_expandTable.append(column);
        // The expression is evaluated on the record itself, which is why the record is appended
        // first with order_no 0. If the highest number so far is 3, the 0 does not alter it and
        // the new column gets 4; as the first one it gets 1.
        column.setAsInteger(QStringLiteral("order_no"), column.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1);
        m_changedCraftIds.insert(m_craftId);
        m_actDelete->setEnabled(true);
    });
}

void MatterTrackSetting::slotRecDel()
{
    MatterTrackSlots::guarded(this, [this] {
        m_expandSource->ensureFresh();
        const QVTRecord current = m_expandSource->currentRecord();
        if (!current)
            return;
        if (askQuestion(QStringLiteral("是否删除选中记录？"), QMessageBox::Yes | QMessageBox::No, this) != QMessageBox::Yes)
            return;
        // The record was fetched before the question, so the row removed is the one the user was
        // asked about.
        m_expandTable.remove(current);
        m_changedCraftIds.insert(m_craftId);
        updateDeleteEnabled();
    });
}

void MatterTrackSetting::slotCurrentIndexChanged(int index)
{
    MatterTrackSlots::guarded(this, [this, index] {
        quint64 craftId = 0;
        // A combo box without selection reports -1. The id then stays 0, which disables Add and
        // makes both filters look for item 0.
        if (index >= 0)
            craftId = m_craftCombo->itemData(index).toULongLong();
        m_actAdd->setEnabled(craftId != 0);
        // Set before the views are refiltered, so that changes reported from here on count for the
        // new item. Edits to the previous item stay in the open transaction and in
        // m_changedCraftIds.
        m_craftId = craftId;
        QVTView expand = firstView(m_expandSource);
        if (expand) {
            expand.setFilter(expandFilter(craftId));
            expand.sort(QStringLiteral("order_no"));
        }
        QVTView colors = firstView(m_colorSource);
        if (colors) {
            colors.setFilter(colorFilter(craftId));
            colors.sort(QStringLiteral("order_no"));
        }
        updateDeleteEnabled();
    });
}

void MatterTrackSetting::slotCraftExpandColumnRecordChanged(const QModelIndex &nIndex)
{
    // The grid keeps the data source's current record; nothing to change here.
    Q_UNUSED(nIndex);
}

void MatterTrackSetting::onExpandColumnFieldChanged(IQVTField *, bool)
{
    // Records the current item rather than reading it from the field; the grid shows only columns
    // of m_craftId, so edits made there belong to it. As the ids form a set, repeated edits add
    // nothing.
    m_changedCraftIds.insert(m_craftId);
}

void MatterTrackSetting::updateDeleteEnabled()
{
    m_expandSource->ensureFresh();
    // With no current record, as after the last column is removed, Delete is switched off.
    m_actDelete->setEnabled(bool(m_expandSource->currentRecord()));
}

void MatterTrackSetting::rollbackTransaction()
{
    if (!m_inTransaction)
        return;
    // Cleared before the call, so that the destructor does not roll back a second time after
    // closeEvent has done so.
    m_inTransaction = false;
    m_craftTable.model().rollback();
}

void MatterTrackSetting::closeEvent(QCloseEvent *event)
{
    // The rollback comes first; QDialog::closeEvent then rejects the dialog as usual.
    MatterTrackSlots::guarded(this, [this] { rollbackTransaction(); });
    QDialog::closeEvent(event);
}

void MatterTrackSetting::keyPressEvent(QKeyEvent *event)
{
    // Escape is swallowed. QDialog would answer it with reject(), which hides the dialog without
    // passing through closeEvent, and the transaction would stay open until the dialog is
    // destroyed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
