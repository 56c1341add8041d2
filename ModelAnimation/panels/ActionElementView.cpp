/*
 * Shows the elements of one action as a filtered tree in a collapsible panel and keeps its
 * selection in step with a source view. setSourceView supplies the model behind the filter and
 * connects the view; setAniAction then chooses the action and pulls in the source's selection. A
 * selection made in the list goes to the source as element ids, while one made in the source is
 * mapped through the filter into rows. Each direction guards against its own echo: the first lifts
 * a connection during the write, the second clears m_sync.
 */
#include "ActionElementView.h"
#include "ModelAnimationResources.h"

#include <AniAction.h>
#include <AnimationFilterModel.h>
#include <NodeElementModel.h>
#include <NodeElementView.h>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Equals the header's minimum height, so the collapsed panel leaves room for the header alone.
constexpr int CollapsedHeight = 21;
constexpr int ExpandedHeight = 800;
} // namespace

ActionElementView::ActionElementView(QWidget *parent)
    : QWidget(parent)
{
    initModelAnimationResources();
    setObjectName(QStringLiteral("ActionElementView"));
    resize(228, 192);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);

    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("toolButton"));
    m_header->setText(QStringLiteral("动画相关构件列表"));
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(21);
    QFont font = m_header->font();
    font.setPointSize(10);
    font.setBold(true);
    m_header->setFont(font);
    QIcon arrow;
    arrow.addFile(QStringLiteral(":/Common/Res/Pic/Common/down-arrow_24x24.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrow.addFile(QStringLiteral(":/Common/Res/Pic/Common/down-arrow-on_24x24.png"), QSize(), QIcon::Normal, QIcon::On);
    m_header->setIcon(arrow);
    layout->addWidget(m_header);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("widget"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_btnAppend = new QPushButton(QStringLiteral("添加构件"), m_content);
    m_btnAppend->setObjectName(QStringLiteral("m_btnAppend"));
    m_btnAppend->setMinimumSize(68, 21);
    m_btnRemove = new QPushButton(QStringLiteral("移除构件"), m_content);
    m_btnRemove->setObjectName(QStringLiteral("m_btnRemove"));
    m_btnRemove->setMinimumSize(68, 21);
    m_btnRemove->setEnabled(false);
    buttons->addWidget(m_btnAppend);
    buttons->addWidget(m_btnRemove);
    buttons->addStretch();
    contentLayout->addLayout(buttons);
    m_tree = new QTreeView(m_content);
    m_tree->setObjectName(QStringLiteral("treeView"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setHeaderHidden(true);
    contentLayout->addWidget(m_tree, 1);
    layout->addWidget(m_content, 1);

    m_filter = new QuillonModule::AnimationFilterModel;
    // Setting a model gives the tree a new selection model, so this must come before the
    // connection to selectionModel() below.
    m_tree->setModel(m_filter);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ActionElementView::SlotSelectionChanged);
    connect(m_btnAppend, &QPushButton::released, this, &ActionElementView::sigAppendRelationNode);
    connect(m_btnRemove, &QPushButton::released, this, &ActionElementView::sigRemoveRelationNode);
    connect(m_header, &QToolButton::toggled, m_content, &QWidget::setVisible);
    connect(m_header, &QToolButton::released, this, &ActionElementView::slotWidgetVisibleChanged);

    // Unchecking a button that is already unchecked emits no toggled signal, so the content is
    // hidden and the height limited directly here.
    m_header->setChecked(false);
    m_content->setVisible(false);
    setMaximumHeight(CollapsedHeight);
}

ActionElementView::~ActionElementView()
{
    // Reads m_source, a raw pointer: the source view must still exist here, or have been replaced
    // through setSourceView while it did.
    disconnectSource();
    // The tree is a child widget and is destroyed after this body, so it lets go of the filter
    // before the filter is deleted.
    m_tree->setModel(nullptr);
    delete m_filter;
}

// Looks the selection model and model up afresh through m_source, so it undoes connectSource only
// while the view still has the ones it had then. It must run before m_source changes.
void ActionElementView::disconnectSource()
{
    if (!m_source)
        return;
    if (QItemSelectionModel *sel = m_source->selectionModel())
        disconnect(sel, &QItemSelectionModel::selectionChanged, this, &ActionElementView::SlotSourceSelectionChanged);
    if (auto *tree = qobject_cast<NodeElementView *>(m_source))
        disconnect(tree, &NodeElementView::sigItemsPosMoved, this, &ActionElementView::SlotUpdateRelationNode);
    if (auto *model = qobject_cast<QuillonModule::NodeElementModel *>(m_source->model()))
        disconnect(model, &QuillonModule::NodeElementModel::sigResetNodeElement, this,
                   &ActionElementView::SlotSourceModelReset);
}

void ActionElementView::connectSource()
{
    if (QItemSelectionModel *sel = m_source->selectionModel())
        connect(sel, &QItemSelectionModel::selectionChanged, this, &ActionElementView::SlotSourceSelectionChanged);
    // Another kind of view or model is accepted too: its selection is still mirrored into the
    // list, and just the move or reset notification is left out.
    if (auto *tree = qobject_cast<NodeElementView *>(m_source))
        connect(tree, &NodeElementView::sigItemsPosMoved, this, &ActionElementView::SlotUpdateRelationNode);
    if (auto *model = qobject_cast<QuillonModule::NodeElementModel *>(m_source->model()))
        connect(model, &QuillonModule::NodeElementModel::sigResetNodeElement, this,
                &ActionElementView::SlotSourceModelReset);
}

void ActionElementView::setSourceView(QAbstractItemView *view)
{
    disconnectSource();
    m_source = view;
    QAbstractItemModel *old = m_filter->sourceModel();
    // A source model without a parent is deleted here, deferred so that it still exists while the
    // filter is switched below. A model that must survive a change of source therefore needs a
    // parent.
    if (old && !old->parent())
        old->deleteLater();
    if (view) {
        m_filter->setSourceModel(view->model());
        connectSource();
    } else {
        m_filter->setSourceModel(nullptr);
    }
}

void ActionElementView::setAniAction(AniAction *action)
{
    m_filter->setAction(action);
    // The slot ignores its arguments and reads the source's whole selection, so empty ones are
    // enough to select the matching rows of the new action.
    SlotSourceSelectionChanged(QItemSelection(), QItemSelection());
}

void ActionElementView::expandAll()
{
    m_tree->expandAll();
}

void ActionElementView::SlotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_source || !qobject_cast<QuillonModule::NodeElementModel *>(m_source->model()))
        return;
    const QModelIndexList rows = m_tree->selectionModel()->selectedIndexes();
    // Done before the m_sync check, so the button also follows a selection that was mirrored from
    // the source.
    m_btnRemove->setEnabled(!rows.isEmpty());
    auto *tree = qobject_cast<NodeElementView *>(m_source);
    if (!m_sync || !tree)
        return;
    // The early return above has already checked this type.
    auto *model = static_cast<QuillonModule::NodeElementModel *>(m_source->model());
    QSet<UINT64> ids;
    for (const QModelIndex &row : rows) {
        const QModelIndex source = m_filter->mapToSource(row);
        if (source.isValid())
            ids.insert(QuillonModule::nodeElementItemId(model->itemFromIndex(source)));
    }
    // A selection change made by SetSelectIds would otherwise come back through
    // SlotSourceSelectionChanged and reselect and scroll the list while the user is working in it.
    QItemSelectionModel *sel = m_source->selectionModel();
    disconnect(sel, &QItemSelectionModel::selectionChanged, this, &ActionElementView::SlotSourceSelectionChanged);
    tree->SetSelectIds(ids);
    connect(sel, &QItemSelectionModel::selectionChanged, this, &ActionElementView::SlotSourceSelectionChanged);
}

void ActionElementView::SlotSourceSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    if (!m_source || !m_source->selectionModel() || m_filter->rowCount() == 0)
        return;
    QItemSelection selection;
    for (const QModelIndex &index : m_source->selectionModel()->selectedIndexes()) {
        // Items the filter does not show map to an invalid index and are skipped: with A, B and C
        // selected in the source and only A and C listed, two rows are selected.
        const QModelIndex row = m_filter->mapFromSource(index);
        if (row.isValid())
            selection.select(row, row);
    }
    m_sync = false;
    // The selection is replaced, not extended, so the list is cleared when none of the source's
    // items are in it. SlotSelectionChanged runs inside this call, which is why m_sync is restored
    // only afterwards.
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex current = m_filter->mapFromSource(m_source->currentIndex());
    if (current.isValid())
        m_tree->scrollTo(current, QAbstractItemView::PositionAtCenter);
    m_sync = true;
}

void ActionElementView::SlotUpdateRelationNode(const QSet<quint64> &movedID)
{
    m_filter->SlotUpdateRelationNode(movedID);
}

void ActionElementView::SlotSourceModelReset()
{
    // The filter stays without an action after a reset until one is set again, as setAniAction
    // does.
    m_filter->setAction(nullptr);
}

void ActionElementView::slotWidgetVisibleChanged()
{
    // A click toggles the header before released is emitted, so isChecked already gives the new
    // state.
    setMaximumHeight(m_header->isChecked() ? ExpandedHeight : CollapsedHeight);
}
