/*
 * Edits the one-click animations of a project and turns the current one into actions of the open
 * animation. Three levels depend on each other: the current list item fills the step table, and
 * the current step fills the element tree through the filter. Edits to steps live in the table
 * cells until storeSteps writes them as text into the list item, so that has to happen before the
 * current animation changes, before a comparison and before a save. The table engine is written in
 * save alone, which compares the whole list with the stored records.
 */
#include "UserQuillonMain.h"

#include "UserAnimationList.h"
#include "UserAnimationRecords.h"
#include "UserProcessFilterModel.h"
#include <MessageBoxes.h>

#include <AniActionManager.h>
#include <IdHelpers.h>
#include <MirelProject.h>
#include <NodeElementModel.h>
#include <ProgressBar.h>

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QPushButton *toolButton(const QString &text, QWidget *parent, bool enabled)
{
    auto *b = new QPushButton(text, parent);
    b->setEnabled(enabled);
    return b;
}

} // namespace

UserQuillonMain::UserQuillonMain(bool animationOpen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_animationOpen(animationOpen)
{
    // The step buttons carry a pointer to their table cell in a QVariant property.
    qRegisterMetaType<QTableWidgetItem *>();
    buildForm();
    // The view and the remove action come from buildForm, so the filter can be attached only after
    // it.
    m_filter = new QuillonModule::UserProcessFilterModel(this);
    m_lvElementList->setModel(m_filter);
    m_lvElementList->addAction(m_acRemoveRelationNode);
    m_acRemoveRelationNode->setEnabled(true);
    fillList();
}

UserQuillonMain::~UserQuillonMain() = default;

void UserQuillonMain::buildForm()
{
    setWindowTitle(QString::fromUtf8("一键生成动画"));
    resize(780, 580);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_5"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, frame);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(3);
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: rgb(156, 156, 156); }"));
    frameLayout->addWidget(splitter);
    outer->addWidget(frame);

    // Column 1: the one-click animations.
    auto *animationColumn = new QWidget(splitter);
    animationColumn->setObjectName(QStringLiteral("animation_column"));
    auto *col1 = new QVBoxLayout(animationColumn);
    auto *bar1 = new QHBoxLayout;
    m_btnAppendAnimation = toolButton(QString::fromUtf8("新建"), animationColumn, true);
    m_btnDeleteAnimation = toolButton(QString::fromUtf8("删除"), animationColumn, false);
    m_btnRenameAnimation = toolButton(QString::fromUtf8("重命名"), animationColumn, false);
    bar1->addWidget(m_btnAppendAnimation);
    bar1->addWidget(m_btnDeleteAnimation);
    bar1->addWidget(m_btnRenameAnimation);
    col1->addLayout(bar1);
    auto *label1 = new QLabel(QString::fromUtf8("动画库："), animationColumn);
    label1->setMinimumHeight(23);
    col1->addWidget(label1);
    m_lvAnimation = new QListWidget(animationColumn);
    m_lvAnimation->setObjectName(QStringLiteral("m_lvAnimation"));
    col1->addWidget(m_lvAnimation);

    // Column 2: the steps.
    auto *stepColumn = new QWidget(splitter);
    stepColumn->setObjectName(QStringLiteral("aniaction_column"));
    auto *col2 = new QVBoxLayout(stepColumn);
    auto *bar2 = new QHBoxLayout;
    m_btnAppendProcessStep = toolButton(QString::fromUtf8("新建"), stepColumn, false);
    m_btnDeleteProcessStep = toolButton(QString::fromUtf8("删除"), stepColumn, false);
    m_btnRenameProcessStep = toolButton(QString::fromUtf8("重命名"), stepColumn, false);
    m_btnMoveUpProcessStep = toolButton(QString::fromUtf8("上移"), stepColumn, false);
    m_btnMoveDownProcessStep = toolButton(QString::fromUtf8("下移"), stepColumn, false);
    for (QPushButton *b : {m_btnAppendProcessStep, m_btnDeleteProcessStep, m_btnRenameProcessStep,
                           m_btnMoveUpProcessStep, m_btnMoveDownProcessStep})
        bar2->addWidget(b);
    col2->addLayout(bar2);
    m_tabProcessStep = new QTableWidget(0, 2, stepColumn);
    m_tabProcessStep->setObjectName(QStringLiteral("m_tabProcessStep"));
    m_tabProcessStep->setHorizontalHeaderLabels({QString::fromUtf8("工序名称"), QString::fromUtf8("操作")});
    m_tabProcessStep->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabProcessStep->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabProcessStep->setCornerButtonEnabled(false);
    m_tabProcessStep->horizontalHeader()->setDefaultSectionSize(180);
    m_tabProcessStep->horizontalHeader()->setStretchLastSection(true);
    m_tabProcessStep->verticalHeader()->setVisible(false);
    m_tabProcessStep->verticalHeader()->setDefaultSectionSize(25);
    m_tabProcessStep->verticalHeader()->setMinimumSectionSize(25);
    col2->addWidget(m_tabProcessStep);

    // Column 3: the current step's elements.
    auto *elementColumn = new QWidget(splitter);
    elementColumn->setObjectName(QStringLiteral("element_column"));
    auto *col3 = new QVBoxLayout(elementColumn);
    auto *bar3 = new QHBoxLayout;
    // An unseen, disabled button gives this column a bar like those of its neighbours, so that the
    // label and list below line up with the animation column.
    auto *placeHolder = toolButton(QString::fromUtf8("新建"), elementColumn, false);
    placeHolder->setObjectName(QStringLiteral("m_btnPlaceHolder"));
    placeHolder->setStyleSheet(QStringLiteral("background: transparent; border: none; color: transparent;"));
    bar3->addWidget(placeHolder);
    col3->addLayout(bar3);
    auto *label3 = new QLabel(QString::fromUtf8("构件列表："), elementColumn);
    label3->setMinimumHeight(23);
    col3->addWidget(label3);
    m_lvElementList = new QTreeView(elementColumn);
    m_lvElementList->setObjectName(QStringLiteral("m_lvElementList"));
    m_lvElementList->setFrameShape(QFrame::Box);
    m_lvElementList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvElementList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvElementList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvElementList->setHeaderHidden(true);
    // Whole names (an element's storey and axis come last): the column is
    // as wide as its longest name and the list scrolls sideways.
    m_lvElementList->header()->setStretchLastSection(false);
    m_lvElementList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_lvElementList->setContextMenuPolicy(Qt::ActionsContextMenu);
    col3->addWidget(m_lvElementList);
    // Wide enough for element names, not one character of them.
    elementColumn->setMinimumWidth(180);
    // Index 2 is the element column: it takes the extra width when the dialog grows.
    splitter->setStretchFactor(2, 1);
    m_acRemoveRelationNode = new QAction(QString::fromUtf8("移除"), this);
    m_acRemoveRelationNode->setObjectName(QStringLiteral("m_acRemoveRelationNode"));
    m_acRemoveRelationNode->setToolTip(QString::fromUtf8("移除选中关联构件"));

    // Bottom bar.
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget_4"));
    auto *bar4 = new QHBoxLayout(bottom);
    auto *note = new QLabel(
        QString::fromUtf8("说明：构件按照顺序，从上向下依次执行，工序的名称将会转换为工序的字幕介绍。"), bottom);
    note->setObjectName(QStringLiteral("label"));
    bar4->addWidget(note);
    m_btnApplyAnimation = toolButton(QString::fromUtf8("生成动画"), bottom, true);
    m_btnOK = toolButton(QString::fromUtf8("　确认　"), bottom, true);
    m_btnCancel = toolButton(QString::fromUtf8("  取消  "), bottom, true);
    bar4->addWidget(m_btnApplyAnimation);
    bar4->addWidget(m_btnOK);
    bar4->addWidget(m_btnCancel);
    outer->addWidget(bottom);

    connect(m_btnAppendAnimation, &QPushButton::clicked, this, &UserQuillonMain::SlotAppendAnimation);
    connect(m_btnDeleteAnimation, &QPushButton::clicked, this, &UserQuillonMain::SlotDeleteAnimation);
    connect(m_btnRenameAnimation, &QPushButton::clicked, this, &UserQuillonMain::SlotRenameAnimation);
    connect(m_btnAppendProcessStep, &QPushButton::clicked, this, &UserQuillonMain::SlotAppendProcessStep);
    connect(m_btnDeleteProcessStep, &QPushButton::clicked, this, &UserQuillonMain::SlotDeleteProcessStep);
    connect(m_btnRenameProcessStep, &QPushButton::clicked, this, &UserQuillonMain::SlotRenameProcessStep);
    connect(m_btnMoveUpProcessStep, &QPushButton::clicked, this, &UserQuillonMain::SlotMoveUpProcessStep);
    connect(m_btnMoveDownProcessStep, &QPushButton::clicked, this, &UserQuillonMain::SlotMoveDownProcessStep);
    connect(m_btnApplyAnimation, &QPushButton::clicked, this, &UserQuillonMain::SlotApplyAnimation);
    connect(m_btnOK, &QPushButton::clicked, this, &UserQuillonMain::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &UserQuillonMain::reject);
    // Connected before the list is filled, so the slots below must cope with a null current item
    // and an empty table.
    connect(m_lvAnimation, &QListWidget::currentItemChanged, this, &UserQuillonMain::SlotCurAnimationChanged);
    connect(m_tabProcessStep, &QTableWidget::currentItemChanged, this, &UserQuillonMain::SlotCurProcessStepChanged);
    connect(m_acRemoveRelationNode, &QAction::triggered, this, &UserQuillonMain::RemoveRelationNode);
}

void UserQuillonMain::fillList()
{
    for (const QVTRecord &record : userAnimationRecords(userAnimationTable(), UserAnimationOneClick)) {
        const UserAnimationItem entry = userAnimationItem(record);
        // The shared helper builds the item; the order number is put on it here because save and
        // the numbering of new animations read it back from this role.
        appendUserAnimationItem(m_lvAnimation, entry)->setData(OrderNoRole, entry.orderNo);
    }
    // The dialog opens with no current animation, so the buttons that need one stay disabled until
    // the user picks.
    m_lvAnimation->setCurrentItem(nullptr);
}

void UserQuillonMain::setElementModel(QAbstractItemModel *model)
{
    // The filter worked out the ancestors from the former tree, so the same ids are set once more
    // after the source has changed. This lets the model arrive after a step is already shown.
    const QSet<UINT64> ids = m_filter->relationNodes();
    m_filter->setSourceModel(model);
    m_filter->setRelationNodes(ids);
    // The view's model is the filter, which stays the same when its source changes, so this
    // selection model stays valid too.
    connect(m_lvElementList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UserQuillonMain::RelationNodeSelectionChanged);
}

// --- list ------------------------------------------------------------------

void UserQuillonMain::SlotAppendAnimation()
{
    const int count = m_lvAnimation->count();
    // The list is sorted by ascending order number, so one more than the last item's keeps a new
    // animation at the end after reloading: after a last number of 7 it gets 8, and in an empty
    // list 0. Gaps left by deleted items are not filled.
    const int orderNo = count > 0 ? m_lvAnimation->item(count - 1)->data(OrderNoRole).toInt() + 1 : 0;
    // The fresh id serves to tell the item from the stored records; when saved, the record gets
    // the id the table gives.
    appendNewUserAnimationItem(m_lvAnimation, QString::fromUtf8("新组合工序"), GlobalUtils::newId64())
        ->setData(OrderNoRole, orderNo);
}

void UserQuillonMain::SlotDeleteAnimation()
{
    // Refreshes the buttons and the step table for whatever is current now. The previous item is
    // passed as null because the removed one must not be stored into.
    if (removeCurrentUserAnimationItem(m_lvAnimation))
        SlotCurAnimationChanged(m_lvAnimation->currentItem(), nullptr);
}

void UserQuillonMain::SlotRenameAnimation()
{
    editCurrentUserAnimationItem(m_lvAnimation);
}

void UserQuillonMain::SlotCurAnimationChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    for (QPushButton *b : {m_btnDeleteAnimation, m_btnRenameAnimation, m_btnAppendProcessStep, m_btnApplyAnimation})
        b->setEnabled(current != nullptr);
    // Must come before the table is cleared: storeSteps reads the rows, which still belong to the
    // previous animation here. Afterwards it would store an empty list.
    if (previous)
        storeSteps(previous);
    m_tabProcessStep->clearContents();
    m_tabProcessStep->setRowCount(0);
    if (current)
        showSteps(current);
}

void UserQuillonMain::storeSteps(QListWidgetItem *item)
{
    // The rows come from the table and not from the item, so the item passed must be the animation
    // the table is showing.
    const QVector<OneClickStep> rows = steps();
    // A text that could not be read stays as it was until the user gives
    // the animation steps of its own: selecting it never wipes it.
    if (item->data(UnreadableRole).toBool()) {
        if (rows.isEmpty())
            return;
        // The user has added steps, so from here on the item counts as readable and the old text
        // is replaced.
        item->setData(UnreadableRole, QVariant());
    }
    item->setData(StoredTextRole, stepsToText(rows));
}

void UserQuillonMain::showSteps(QListWidgetItem *item)
{
    const QString text = item->data(StoredTextRole).toString();
    QVector<OneClickStep> stored;
    // An empty text is no error: it is an animation without steps yet. Text that is there but
    // cannot be parsed sets the flag storeSteps looks at.
    if (!stepsFromText(text, stored) && !text.isEmpty()) {
        item->setData(UnreadableRole, true);
        qWarning("one-click animation %llu: stored steps unreadable, kept as they are",
                 item->data(IdRole).toULongLong());
    }
    // Keeps the table widget's own signals quiet while the rows are filled in.
    QSignalBlocker block(m_tabProcessStep);
    for (const OneClickStep &step : stored)
        appendStepRow(step);
}

// --- steps -----------------------------------------------------------------

QTableWidgetItem *UserQuillonMain::nameCell(int row) const
{
    // Column 0 holds the whole step: the name as its text, the action template and the element ids
    // in roles. Row -1, which currentRow() gives when nothing is current, yields null, so callers
    // can pass it straight on.
    return row >= 0 ? m_tabProcessStep->item(row, 0) : nullptr;
}

QVector<OneClickStep> UserQuillonMain::steps() const
{
    QVector<OneClickStep> out;
    for (int row = 0; row < m_tabProcessStep->rowCount(); ++row) {
        const QTableWidgetItem *cell = nameCell(row);
        // A row without a name cell has no step data and is left out, so an index in the result
        // need not equal the table row.
        if (!cell)
            continue;
        OneClickStep step;
        step.name = cell->text();
        step.actionsText = cell->data(TemplateRole).toString();
        step.elements = elementIdsFromText(cell->data(ElementsRole).toString());
        out.append(step);
    }
    return out;
}

int UserQuillonMain::appendStepRow(const OneClickStep &step)
{
    const int row = m_tabProcessStep->rowCount();
    m_tabProcessStep->insertRow(row);
    auto *name = new QTableWidgetItem(step.name);
    // The template is carried along unseen, so a step read from the stored text keeps its actions
    // when it is written back.
    name->setData(TemplateRole, step.actionsText);
    name->setData(ElementsRole, elementIdsToText(step.elements));
    m_tabProcessStep->setItem(row, 0, name);
    auto *cell = new QTableWidgetItem;
    // Enabled but neither selectable nor editable: the cell lies under the button and serves to
    // find the row.
    cell->setFlags(Qt::ItemIsEnabled);
    m_tabProcessStep->setItem(row, 1, cell);
    auto *button = new QPushButton(QString::fromUtf8("选择构件"));
    button->setObjectName(QStringLiteral("select_elements_button"));
    // A click on the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    // The button remembers its cell and not a row number, because rows shift. If the button was
    // made in row 3 and row 1 is then deleted, the cell reports row 2.
    button->setProperty("elements_button_item", QVariant::fromValue(cell));
    connect(button, &QPushButton::clicked, this, &UserQuillonMain::SlotElementsButtonClicked);
    m_tabProcessStep->setCellWidget(row, 1, button);
    return row;
}

void UserQuillonMain::SlotAppendProcessStep()
{
    if (!m_lvAnimation->currentItem())
        return;
    OneClickStep step;
    step.name = QString::fromUtf8("工序步骤");
    step.actionsText = defaultStepActions();
    const int row = appendStepRow(step);
    // The new row has to be current before the rename, which edits the current row. It also makes
    // the slot for the current step update the buttons and the element list.
    m_tabProcessStep->setCurrentItem(nameCell(row));
    SlotRenameProcessStep();
}

void UserQuillonMain::SlotDeleteProcessStep()
{
    const int row = m_tabProcessStep->currentRow();
    if (row >= 0)
        m_tabProcessStep->removeRow(row);
}

void UserQuillonMain::SlotRenameProcessStep()
{
    if (QTableWidgetItem *cell = nameCell(m_tabProcessStep->currentRow())) {
        // The cell is brought into view first, so that the editor opens where the user can see it.
        m_tabProcessStep->scrollToItem(cell);
        m_tabProcessStep->editItem(cell);
    }
}

// A step moves whole: name, template and elements go together, so no name
// ends up over another step's actions.
void UserQuillonMain::swapRows(int a, int b)
{
    QTableWidgetItem *first = nameCell(a), *second = nameCell(b);
    if (!first || !second)
        return;
    // Blocks the table widget's signals, not those of its model, so the view still repaints while
    // no slot sees a half swapped step.
    QSignalBlocker block(m_tabProcessStep);
    // Swaps the contents of the name cells; the cells and the buttons stay in their rows. A button
    // therefore picks elements for whichever step now stands in its row.
    for (int role : {int(Qt::DisplayRole), int(TemplateRole), int(ElementsRole)}) {
        const QVariant v = first->data(role);
        first->setData(role, second->data(role));
        second->setData(role, v);
    }
}

void UserQuillonMain::SlotMoveUpProcessStep()
{
    const int row = m_tabProcessStep->currentRow();
    if (row <= 0)
        return;
    swapRows(row - 1, row);
    // The selection follows the moved step: from row 2 it goes to row 1. The change of row also
    // runs SlotCurProcessStepChanged, which sets the move buttons for the new place.
    m_tabProcessStep->setCurrentItem(nameCell(row - 1));
}

void UserQuillonMain::SlotMoveDownProcessStep()
{
    const int row = m_tabProcessStep->currentRow();
    // The last row has nothing below it: with 3 rows, row 2 stops here.
    if (row < 0 || row >= m_tabProcessStep->rowCount() - 1)
        return;
    swapRows(row, row + 1);
    m_tabProcessStep->setCurrentItem(nameCell(row + 1));
}

void UserQuillonMain::SlotCurProcessStepChanged(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    // Moving between the two columns of one row is no change of step, so the element list and its
    // expanded groups are left alone.
    if (current && previous && current->row() == previous->row())
        return;
    const int row = current ? current->row() : -1;
    m_btnDeleteProcessStep->setEnabled(current != nullptr);
    m_btnRenameProcessStep->setEnabled(current != nullptr);
    m_btnMoveUpProcessStep->setEnabled(current && row > 0);
    // With 3 rows, rows 0 and 1 can move down and row 2 cannot.
    m_btnMoveDownProcessStep->setEnabled(current && row < m_tabProcessStep->rowCount() - 1);
    const QTableWidgetItem *cell = nameCell(row);
    // Without a current step the set is empty, and the filter then shows no rows at all.
    m_filter->setRelationNodes(cell ? elementIdsFromText(cell->data(ElementsRole).toString()) : QSet<UINT64>());
    // Rows the filter has just let in start out collapsed in a tree view.
    m_lvElementList->expandAll();
}

// --- elements --------------------------------------------------------------

void UserQuillonMain::SlotElementsButtonClicked()
{
    // The sender is the clicked button; called in any other way, the slot finds no cell and does
    // nothing.
    auto *cell = sender() ? sender()->property("elements_button_item").value<QTableWidgetItem *>() : nullptr;
    if (!cell)
        return;
    QTableWidgetItem *name = nameCell(cell->row());
    if (!name)
        return;
    // The picked elements come back later through SetRelationNode, which writes to the current
    // row. The button takes no focus, so the step has to be made current here.
    m_tabProcessStep->setCurrentItem(name);
    const QSet<quint64> ids = elementIdsFromText(name->data(ElementsRole).toString());
    // Hands out the elements the step already has, so that the picking can start from them.
    emit sigSelectNode(ids.values());
    // The position is read before hiding and put back in showEvent, since a window may be placed
    // anew when it is shown again.
    m_pickingFrom = pos();
    m_picking = true;
    hide();
}

void UserQuillonMain::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set only by a hide for picking; any other show leaves the window where it is placed. The
    // flag is cleared at once, so the saved position is used a single time.
    if (m_picking) {
        m_picking = false;
        move(m_pickingFrom);
    }
}

void UserQuillonMain::setStepElements(const QSet<UINT64> &ids)
{
    QTableWidgetItem *name = nameCell(m_tabProcessStep->currentRow());
    if (!name)
        return;
    // The step keeps the ids as text in its cell. The list item does not change yet: its text is
    // renewed when storeSteps next runs.
    name->setData(ElementsRole, elementIdsToText(ids));
    // The filter must follow the cell, because RemoveRelationNode takes the step's elements from
    // the filter.
    m_filter->setRelationNodes(ids);
    m_lvElementList->expandAll();
}

void UserQuillonMain::SetRelationNode(QSet<quint64> ids)
{
    // The given set replaces the step's elements and is not added to them; without a current step
    // it is dropped.
    setStepElements(ids);
}

void UserQuillonMain::RemoveRelationNode()
{
    auto *tree = qobject_cast<QuillonModule::NodeElementModel *>(m_filter->sourceModel());
    if (!tree || !m_lvElementList->selectionModel())
        return;
    // Serves as a work list that grows while it is walked: the children of an index are appended
    // behind it, so a selected group is followed down to its elements at any depth.
    QModelIndexList pending = m_lvElementList->selectionModel()->selectedIndexes();
    QSet<UINT64> removed;
    for (int i = 0; i < pending.size(); ++i) {
        // Taken as a copy, because the appending below may move the list's storage.
        const QModelIndex index = pending.at(i);
        const QModelIndex source = m_filter->mapToSource(index);
        // Just element items give an id; a group merely leads to its children. An element reached
        // twice, by its own selection and through its group, counts once in the set.
        if (dynamic_cast<QuillonModule::NodeElementStandardItem *>(tree->itemFromIndex(source)))
            removed.insert(source.data(QuillonModule::NodeElementIdRole).toULongLong());
        for (int row = 0; row < m_filter->rowCount(index); ++row)
            pending.append(m_filter->index(row, 0, index));
    }
    // With elements 11, 12 and 13 in the step and a selected group that holds 11 and 12, the step
    // keeps 13.
    setStepElements(m_filter->relationNodes() - removed);
}

void UserQuillonMain::RelationNodeSelectionChanged()
{
    const bool none = !m_lvElementList->selectionModel() || !m_lvElementList->selectionModel()->hasSelection();
    m_acRemoveRelationNode->setEnabled(!none);
}

// --- generating ------------------------------------------------------------

bool UserQuillonMain::narrate(const QStringList &texts, QHash<QString, int> &lengths)
{
    // Nothing to speak counts as success, without a progress window.
    if (texts.isEmpty()) {
        lengths.clear();
        return true;
    }
    ProgressBar progress(this, 0, int(texts.size()));
    progress.setObjectName(QStringLiteral("narrationProgress"));
    progress.UpdatePrompt(QString::fromUtf8("正在合成字幕语音…"));
    progress.setCancelButtonText(QString::fromUtf8("取消"));
    progress.ShowImmediately();
    // The callback runs as the texts are done; its false return reports the user's cancel. The
    // lengths are assigned even then, so a caller must check the result before using them.
    lengths = prefetchNarrations(texts, AniActionManager::instance()->textToSpeechSettings(), [&](int done, int) {
        progress.UpdateProgress(done);
        return !progress.wasCanceled();
    });
    return !progress.wasCanceled();
}

void UserQuillonMain::SlotApplyAnimation()
{
    if (!m_animationOpen) {
        showWarning(QString::fromUtf8("未打开Vaskel！"));
        return;
    }
    // Taken from the table as it stands, so edits that are not saved yet are generated too. The
    // copy also keeps the narrated texts and the generated steps the same, whatever happens in the
    // table meanwhile.
    const QVector<OneClickStep> rows = steps();
    QHash<QString, int> lengths;
    // The narration runs beside an event loop: no second generation meanwhile.
    m_btnApplyAnimation->setEnabled(false);
    const bool narrated = narrate(narratedStepTexts(rows), lengths);
    // Comes before the check, so that a cancelled narration leaves the button usable again.
    m_btnApplyAnimation->setEnabled(true);
    if (!narrated)
        return;
    // A text without a known length counts as 0. The function refers to the local hash, so it must
    // not be kept beyond this call.
    generateOneClickAnimation(AniActionManager::instance(), rows,
                              [&lengths](const QString &text) { return lengths.value(text, 0); });
}

// --- saving and closing ----------------------------------------------------

bool UserQuillonMain::isChanged() const
{
    // Compares by position, since the list was filled in this same record order. It sees the
    // item's text and not the step table, so storeSteps has to run first. One animation deleted
    // and one added leave the count equal, but the ids then differ.
    const QList<QVTRecord> records = userAnimationRecords(userAnimationTable(), UserAnimationOneClick);
    if (records.size() != m_lvAnimation->count())
        return true;
    for (int i = 0; i < records.size(); ++i) {
        const QListWidgetItem *item = m_lvAnimation->item(i);
        const UserAnimationItem stored = userAnimationItem(records.at(i));
        if (stored.id != item->data(IdRole).toULongLong() || stored.name != item->text()
            || stored.storedText != item->data(StoredTextRole).toString())
            return true;
    }
    return false;
}

// Describes the whole list and lets the plan find the differences. A deleted animation needs no
// mark of its own: its record is removed because no item names it any more.
void UserQuillonMain::save()
{
    QList<UserAnimationItem> items;
    for (int i = 0; i < m_lvAnimation->count(); ++i) {
        const QListWidgetItem *item = m_lvAnimation->item(i);
        UserAnimationItem entry;
        entry.id = item->data(IdRole).toULongLong();
        entry.name = item->text();
        entry.orderNo = item->data(OrderNoRole).toInt();
        entry.storedText = item->data(StoredTextRole).toString();
        items.append(entry);
    }
    QVTTable table = userAnimationTable();
    const UserAnimationSavePlan plan = planUserAnimationSave(userAnimationRecords(table, UserAnimationOneClick), items,
                                                             MirelProject::instance()->isEnterpriseMode());
    // New records get the table's ids, which the items do not know. The callers close the dialog
    // after saving, so the list is not compared with the records again.
    applyUserAnimationSave(table, UserAnimationOneClick, plan, false);
}

bool UserQuillonMain::settleUnsavedChanges(bool mayCancel)
{
    // Brings the open step edits into the item, or the comparison below would miss them.
    if (QListWidgetItem *current = m_lvAnimation->currentItem())
        storeSteps(current);
    if (!isChanged())
        return true;
    // True means that closing may go on, either because the changes were saved or because the user
    // gave them up.
    switch (askSaveChanges(mayCancel)) {
    case QMessageBox::Yes:
        save();
        return true;
    case QMessageBox::No:
        return true;
    default:
        // Reached by Cancel or any answer other than Yes and No. It stops the closing if
        // cancelling was offered; otherwise the closing goes on without saving.
        return !mayCancel;
    }
}

int UserQuillonMain::askSaveChanges(bool mayCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    // The button is offered just where the caller can really stay open.
    if (mayCancel)
        buttons |= QMessageBox::Cancel;
    return askCaptionedWarning(windowTitle(), QString::fromUtf8("一键生成动画有变动，是否保存？"), buttons, this);
}

void UserQuillonMain::showWarning(const QString &text)
{
    QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

void UserQuillonMain::accept()
{
    // The animation on show has not been stored by a change of the current item, so its steps are
    // fetched from the table before the save. No question is asked here: confirming is the answer.
    if (QListWidgetItem *current = m_lvAnimation->currentItem())
        storeSteps(current);
    save();
    emit sigClose();
    QDialog::accept();
}

void UserQuillonMain::reject()
{
    // Drops the edits without asking; the question belongs to closeEvent. The Cancel button and
    // the Escape key of a QDialog come straight here.
    emit sigClose();
    QDialog::reject();
}

void UserQuillonMain::closeEvent(QCloseEvent *event)
{
    // The user chose to stay: the ignored event leaves the dialog open with its edits.
    if (!settleUnsavedChanges(true)) {
        event->ignore();
        return;
    }
    // The event is ignored here as well, because reject() does the closing: it hides the dialog,
    // sets the result and emits sigClose.
    event->ignore();
    reject();
}
