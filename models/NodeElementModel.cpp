/*
 * Keeps the check boxes of a tree of groups and elements consistent while its rows are ticked,
 * moved, dropped, removed or rebuilt. A tick arrives through itemChanged in SlotItemChanged, is
 * pushed to the rows below, folded into the groups above and then reported by sigAllCheckedLeaf
 * and sigCheckedChanged. Bulk writes go through setCheck under a QuietChecks guard, which blocks
 * the model's signals and sends one range per parent when the outermost guard ends. Code that
 * takes rows out to put them elsewhere sets m_moving, so that SlotRowsRemoved does not recompute
 * half-emptied groups. beginRebuild/endRebuild and beginBatchEdit/endBatchEdit must be called in
 * pairs.
 */
#include "NodeElementModel.h"

#include <IdHelpers.h>

#include <QHash>
#include <QMetaMethod>
#include <QMimeData>

#include <algorithm>

namespace QuillonModule {

namespace {

// Mime format that carries the kind of the dragged items as decimal text, beside the item data
// that the base class encodes.
const QString kKindFormat = QStringLiteral("EnNodeElementType");

// Yields 0 for null data, a missing format or text that is not a decimal number: an absent format
// reads as empty bytes, on which toUInt fails.
int payloadKind(const QMimeData *data)
{
    if (!data)
        return 0;
    bool ok = false;
    const uint kind = QString::fromLocal8Bit(data->data(kKindFormat)).toUInt(&ok, 10);
    return ok ? int(kind) : 0;
}

bool isGroupKind(int kind)
{
    return kind == NodeElementKindGroup || kind == NodeElementKindDefaultGroup;
}

// The item itself or one of its ancestors is `ancestor`.
bool isWithin(const QStandardItem *item, const QStandardItem *ancestor)
{
    // QStandardItem::parent() is null for top-level items, so the walk ends there and never
    // reaches the invisible root.
    for (const QStandardItem *p = item; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

// Scope guard for bulk check writes; it may be nested through m_quiet. The changed items are kept
// as raw pointers until the outermost guard ends, so no item written under it may be deleted
// before then.
class NodeElementModel::QuietChecks
{
public:
    explicit QuietChecks(NodeElementModel *model) : m(model)
    {
        // Just the outermost guard saves the earlier blocking state; an inner one would save
        // "blocked" and the model would stay silent afterwards.
        if (m->m_quiet++ == 0)
            m->m_wasBlocked = m->blockSignals(true);
    }
    ~QuietChecks()
    {
        if (--m->m_quiet == 0) {
            // Unblocking has to come before the flush, which drops its ranges while signals are
            // blocked.
            m->blockSignals(m->m_wasBlocked);
            m->flushQuietChecks();
        }
    }
    QuietChecks(const QuietChecks &) = delete;
    QuietChecks &operator=(const QuietChecks &) = delete;

private:
    NodeElementModel *m;
};

NodeElementModel::NodeElementModel(QObject *parent) : QStandardItemModel(parent)
{
    // The id sets of the signals, also across threads.
    qRegisterMetaType<QSet<UINT64>>("QSet<UINT64>");
    qRegisterMetaType<QSet<EDOID>>("QSet<EDOID>");
    // The model owns the prototype and clones it for items it creates itself, such as the rows
    // decoded from a drop.
    setItemPrototype(new NodeElementStandardItem(0, QString(), NodeElementKindElement));
    setColumnCount(1);
    setHeaderData(0, Qt::Horizontal, QStringLiteral("构件名称"), Qt::EditRole);
    // Both slots hang on the model's own signals, so neither runs while signals are blocked, be it
    // by QuietChecks or between beginRebuild and endRebuild.
    connect(this, &QStandardItemModel::itemChanged, this, &NodeElementModel::SlotItemChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &NodeElementModel::SlotRowsRemoved);
}

NodeElementModel::~NodeElementModel() = default;

QStringList NodeElementModel::mimeTypes() const
{
    // The extra format goes last because QAbstractItemModel encodes its data under the first type
    // listed.
    return QStandardItemModel::mimeTypes() << kKindFormat;
}

QMimeData *NodeElementModel::mimeData(const QModelIndexList &indexes) const
{
    QSet<int> kinds;
    for (const QModelIndex &index : indexes)
        kinds.insert(nodeElementItemKind(itemFromIndex(index)));
    // The empty payload has no kind entry, so payloadKind reads 0 from it. The base class may also
    // return null, as it does for an empty index list, hence the check on data below.
    if (kinds.size() > 1)
        return new QMimeData;
    QMimeData *data = QStandardItemModel::mimeData(indexes);
    if (data && !kinds.isEmpty())
        data->setData(kKindFormat, QString::number(*kinds.begin()).toLocal8Bit());
    return data;
}

bool NodeElementModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                       const QModelIndex &parent) const
{
    const int kind = payloadKind(data);
    // An invalid parent index gives a null item, which here means the top level.
    const QStandardItem *parentItem = itemFromIndex(parent);
    const int parentKind = nodeElementItemKind(parentItem);
    if (kind == NodeElementKindElement) {
        if (!parentItem)
            return false;
        // Between the rows of an element would nest elements; the drop
        // refuses it, so it is not offered either.
        return parentKind != NodeElementKindElement || row == -1;
    }
    if (isGroupKind(kind)) {
        if (!parentItem)
            return true;
        // Groups land before the group they are dropped onto; between the
        // rows of a group they are refused (by the drop as well).
        return row == -1 && isGroupKind(parentKind);
    }
    return false;
}

// Turns a drop onto an item of the same sort into an insertion before that item, then lets the
// base class decode the rows. A group dropped onto the top-level group in row 2 becomes row 2,
// column 0 under the invalid index, so it lands in front of it. An element dropped onto a group
// keeps row -1, which the base class treats as an append.
bool NodeElementModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    const int kind = payloadKind(data);
    QStandardItem *parentItem = itemFromIndex(parent);
    const int parentKind = nodeElementItemKind(parentItem);
    QModelIndex target = parent;
    if (isGroupKind(kind)) {
        if (parentItem) {
            if (row != -1 || !isGroupKind(parentKind))
                return false;
            row = parent.row();
            column = column == -1 ? 0 : column;
            target = parent.parent();
        }
    } else if (kind == NodeElementKindElement) {
        if (!parentItem)
            return false;
        if (parentKind == NodeElementKindElement) {
            if (row != -1)
                return false;
            row = parent.row();
            column = column == -1 ? 0 : column;
            target = parent.parent();
            // An element at the top level has no group to take the drop.
            if (!target.isValid())
                return false;
        }
    } else {
        return false;
    }
    const bool dropped = QStandardItemModel::dropMimeData(data, action, row, column, target);
    if (dropped) {
        // The inserted rows bring their own check states, which the receiving group has not
        // counted yet.
        QuietChecks quiet(this);
        refreshGroupCheckStates();
    }
    return dropped;
}

// May insert a row at the top, which shifts the other top-level rows down by one; read row numbers
// after this call, not before.
NodeElementStandardItem *NodeElementModel::defaultGroupItem()
{
    QStandardItem *root = invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        auto *item = dynamic_cast<NodeElementStandardItem *>(root->child(row));
        if (item && nodeElementItemKind(item) == NodeElementKindDefaultGroup)
            return item;
    }
    auto *group = new NodeElementStandardItem(GlobalUtils::newId64(), QString(), NodeElementKindDefaultGroup);
    root->insertRow(0, group);
    return group;
}

// Walks level by level, so if a group and an element share an id, the one nearer the top level is
// returned.
NodeElementStandardItem *NodeElementModel::findItem(UINT64 id) const
{
    NodeElementStandardItem *found = nullptr;
    forEachItem([&](NodeElementStandardItem *item) {
        if (item->id() != id)
            return true;
        found = item;
        return false;
    });
    return found;
}

void NodeElementModel::removeItem(UINT64 id)
{
    NodeElementStandardItem *item = findItem(id);
    if (!item)
        return;
    QStandardItem *parent = item->parent() ? item->parent() : invisibleRootItem();
    // Deletes the item together with its rows, so pointers to any of them are invalid afterwards.
    // Removal below a group also triggers SlotRowsRemoved, which recomputes that group.
    parent->removeRow(item->row());
}

QSet<UINT64> NodeElementModel::elementIds() const
{
    QSet<UINT64> ids;
    forEachItem([&](NodeElementStandardItem *item) {
        if (item->kind() == NodeElementKindElement)
            ids.insert(item->id());
        return true;
    });
    return ids;
}

// Groups are included along with elements, unlike in elementIds().
QSet<UINT64> NodeElementModel::idsByCheckState(Qt::CheckState state) const
{
    QSet<UINT64> ids;
    forEachItem([&](NodeElementStandardItem *item) {
        if (item->checkState() == state)
            ids.insert(item->id());
        return true;
    });
    return ids;
}

QSet<UINT64> NodeElementModel::ancestorIds(const QSet<UINT64> &ids) const
{
    QSet<UINT64> result;
    QSet<UINT64> left = ids;
    if (left.isEmpty())
        return result;
    forEachItem([&](NodeElementStandardItem *item) {
        // Each id is struck off at its first match, which both ignores later duplicates and lets
        // the walk stop once none are left. With element 11 in group 10, asking for {11} gives
        // {10}.
        if (!left.remove(item->id()))
            return true;
        for (QStandardItem *p = item->parent(); p; p = p->parent())
            result.insert(nodeElementItemId(p));
        return !left.isEmpty();
    });
    return result;
}

// The row counts positions before anything is taken out and is clamped to the target's range.
// Items of another model, null entries and repeats are skipped.
void NodeElementModel::moveItems(const QList<QStandardItem *> &items, int row, QStandardItem *parent)
{
    QStandardItem *target = parent ? parent : invisibleRootItem();
    if (target->model() != this && target != invisibleRootItem())
        return;
    QList<QStandardItem *> moving;
    for (QStandardItem *item : items)
        // A group cannot go into itself; foreign and repeated items stay out.
        if (item && item->model() == this && !isWithin(target, item) && !moving.contains(item))
            moving << item;
    if (moving.isEmpty())
        return;
    // Marks the destination while the rows around it shift. Moving A and B of A B C D to row 3
    // gives A B C _ D, then C _ D after the takes; the placeholder is now in row 1, the block goes
    // in there, and the result is C A B D.
    auto *placeholder = new QStandardItem;
    target->insertRow(std::clamp(row, 0, target->rowCount()), placeholder);
    // The groups are refreshed once at the end.
    m_moving = true;
    for (QStandardItem *item : moving) {
        QStandardItem *from = item->parent() ? item->parent() : invisibleRootItem();
        from->takeRow(item->row());
    }
    m_moving = false;
    insertItemRows(target, placeholder->row(), moving);
    // Looks the row up again, since the inserted block has pushed the placeholder down.
    target->removeRow(placeholder->row());
    QuietChecks quiet(this);
    refreshGroupCheckStates();
}

void NodeElementModel::setCheckedIds(const QSet<UINT64> &ids, Qt::CheckState state)
{
    {
        QuietChecks quiet(this);
        // Elements are shown or hidden, never half: a partial state is not
        // given to childless items.
        if (state != Qt::PartiallyChecked && !ids.isEmpty()) {
            // Each parent is recomputed once, after its last changed child.
            std::vector<QStandardItem *> lastChildOf;
            // Maps a parent to its place in lastChildOf, so that ten changed elements in one group
            // lead to one recomputation instead of ten.
            QHash<QStandardItem *, size_t> slot;
            forEachDepthFirst([&](QStandardItem *item) {
                // Items with rows are passed over even if their id is listed: their state follows
                // from their children.
                if (item->rowCount() > 0 || !ids.contains(nodeElementItemId(item)) ||
                    !dynamic_cast<NodeElementStandardItem *>(item))
                    return;
                setCheck(item, state);
                QStandardItem *p = item->parent();
                if (!p)
                    return;
                auto it = slot.find(p);
                if (it == slot.end()) {
                    slot.insert(p, lastChildOf.size());
                    lastChildOf.push_back(item);
                } else {
                    lastChildOf[*it] = item;
                }
            });
            // Runs after the whole walk, so each parent is counted with its children's final
            // states.
            for (QStandardItem *item : lastChildOf)
                updateAncestorsCheckState(item);
        }
    }
    // Sent after the guard's scope has closed, because signals are blocked inside it.
    emit sigAllCheckedLeaf(ids);
}

void NodeElementModel::beginRebuild()
{
    // Must precede the blocking, or views would miss the start of the reset. A single flag keeps
    // the earlier blocking state, so rebuilds must not be nested.
    beginResetModel();
    m_rebuildWasBlocked = blockSignals(true);
}

void NodeElementModel::endRebuild()
{
    // Signals come back first so that the end of the reset reaches the views.
    blockSignals(m_rebuildWasBlocked);
    endResetModel();
}

void NodeElementModel::SlotSelectAll()
{
    setAllChecks(Qt::Checked);
}

void NodeElementModel::SlotDeSelectAll()
{
    setAllChecks(Qt::Unchecked);
}

NodeElementStandardItem *NodeElementModel::SlotNewGroup()
{
    auto *group = new NodeElementStandardItem(GlobalUtils::newId64(), QString(), NodeElementKindGroup);
    group->setCheckState(Qt::Unchecked);
    // Uses up the mark left by setCheckState; otherwise a later rename of the group would pass in
    // SlotItemChanged for a tick.
    group->takeCheckStateChange();
    appendRow(group);
    return group;
}

void NodeElementModel::SlotDelGroup(NodeElementStandardItem *item)
{
    // The default group takes the children of the groups it dissolves; it
    // is never dissolved itself (its elements would go with it).
    if (!item || item->model() != this || nodeElementItemKind(item) == NodeElementKindDefaultGroup)
        return;
    if (item->rowCount() > 0) {
        // From the last row: each take is then constant time.
        QList<QStandardItem *> children;
        children.reserve(item->rowCount());
        m_moving = true;
        // Prepending while going backwards keeps the children in their original order.
        for (int row = item->rowCount() - 1; row >= 0; --row)
            children.prepend(item->takeRow(row).value(0));
        m_moving = false;
        children.removeAll(nullptr);
        NodeElementStandardItem *defaultGroup = defaultGroupItem();
        insertItemRows(defaultGroup, defaultGroup->rowCount(), children);
    }
    QStandardItem *parent = item->parent() ? item->parent() : invisibleRootItem();
    // The row is read only now, because defaultGroupItem() may have inserted a group at row 0 and
    // moved this one down.
    parent->removeRow(item->row());
}

void NodeElementModel::SlotItemChanged(QStandardItem *item)
{
    // Leaves out changes made under a guard and those arriving while flushQuietChecks sends its
    // ranges, as these are not new ticks to spread.
    if (m_emittingRanges || m_quiet > 0 || !item)
        return;
    auto *element = dynamic_cast<NodeElementStandardItem *>(item);
    if (!element)
        return;
    // A rename or any other data change leaves the check states alone:
    // pushing a group's partial state down would leave its elements
    // neither shown nor hidden.
    if (element->takeCheckStateChange()) {
        QuietChecks quiet(this);
        Qt::CheckState state = item->checkState();
        // A partial state needs children to be partial over, so an item without rows falls back to
        // unchecked.
        if (state == Qt::PartiallyChecked && item->rowCount() == 0) {
            state = Qt::Unchecked;
            setCheck(item, state);
        }
        if (state != Qt::PartiallyChecked)
            setCheckDownward(item, state);
        updateAncestorsCheckState(item);
    }
    // Check states are already spread at this point; a batch postpones just the two signals.
    if (m_batchEdit > 0) {
        m_batchPending = true;
        return;
    }
    emitCheckedLeaf();
    emit sigCheckedChanged();
}

void NodeElementModel::emitCheckedLeaf()
{
    // The set is a walk over the whole tree: made only for a listener.
    if (isSignalConnected(QMetaMethod::fromSignal(&NodeElementModel::sigAllCheckedLeaf)))
        emit sigAllCheckedLeaf(idsByCheckState(Qt::Checked));
}

void NodeElementModel::beginBatchEdit()
{
    ++m_batchEdit;
}

void NodeElementModel::endBatchEdit()
{
    // Batches nest: two begins and two ends take the depth through 1, 2, 1, 0 and the signals go
    // out at 0, provided something changed. An end without a begin does nothing.
    if (m_batchEdit == 0 || --m_batchEdit > 0 || !m_batchPending)
        return;
    m_batchPending = false;
    emitCheckedLeaf();
    emit sigCheckedChanged();
}

void NodeElementModel::SlotRowsRemoved(const QModelIndex &parent, int, int)
{
    // Removing a top-level row leaves no parent to recompute, and code that sets m_moving deals
    // with the group itself.
    if (!parent.isValid() || m_moving)
        return;
    QStandardItem *item = itemFromIndex(parent);
    if (!item)
        return;
    QuietChecks quiet(this);
    // The first child merely serves as a handle, since updateAncestorsCheckState starts at the
    // parent of the item it is given. A group left empty keeps a full or cleared tick but cannot
    // stay partial.
    if (item->rowCount() > 0)
        updateAncestorsCheckState(item->child(0));
    else if (item->checkState() == Qt::PartiallyChecked)
        setCheck(item, Qt::Unchecked);
}

// Equal states return early, which keeps unchanged rows out of the announced ranges. Outside a
// guard nothing is recorded, as the item's own change signal does the announcing.
void NodeElementModel::setCheck(QStandardItem *item, Qt::CheckState state)
{
    if (!item || item->checkState() == state)
        return;
    item->setCheckState(state);
    // Clears the mark so that SlotItemChanged does not later take this write for a tick by the
    // user.
    if (auto *element = dynamic_cast<NodeElementStandardItem *>(item))
        element->takeCheckStateChange();
    if (m_quiet > 0)
        m_changed.push_back(item);
}

void NodeElementModel::setCheckDownward(QStandardItem *item, Qt::CheckState state)
{
    // The starting item itself is not written, just what lies below it; the explicit stack avoids
    // recursion.
    std::vector<QStandardItem *> stack{item};
    while (!stack.empty()) {
        QStandardItem *p = stack.back();
        stack.pop_back();
        for (int row = 0; row < p->rowCount(); ++row)
            if (QStandardItem *child = p->child(row)) {
                setCheck(child, state);
                stack.push_back(child);
            }
    }
}

// Recounts the direct children of each ancestor, going upwards. Two checked out of three make the
// parent partial, and so does a single partial child; a null child counts as unchecked.
void NodeElementModel::updateAncestorsCheckState(QStandardItem *item)
{
    for (QStandardItem *p = item ? item->parent() : nullptr; p; p = p->parent()) {
        const int n = p->rowCount();
        int checked = 0, partial = 0;
        for (int row = 0; row < n; ++row) {
            const QStandardItem *child = p->child(row);
            const Qt::CheckState s = child ? child->checkState() : Qt::Unchecked;
            checked += s == Qt::Checked;
            partial += s == Qt::PartiallyChecked;
        }
        if (n == 0 || (checked == 0 && partial == 0)) {
            setCheck(p, Qt::Unchecked);
        } else if (checked == n) {
            setCheck(p, Qt::Checked);
        } else {
            // A partial item makes each ancestor partial as well, whatever its other children
            // hold, so the rest need no counting.
            for (QStandardItem *q = p; q; q = q->parent())
                setCheck(q, Qt::PartiallyChecked);
            return;
        }
    }
}

// Covers top-level rows and counts their direct children as they stand; groups nested deeper are
// not recomputed. An empty group keeps its tick, except that partial becomes unchecked.
void NodeElementModel::refreshGroupCheckStates()
{
    QStandardItem *root = invisibleRootItem();
    for (int top = 0; top < root->rowCount(); ++top) {
        QStandardItem *group = root->child(top);
        if (!group)
            continue;
        const int n = group->rowCount();
        if (n == 0) {
            if (group->checkState() == Qt::PartiallyChecked)
                setCheck(group, Qt::Unchecked);
            continue;
        }
        int checked = 0, partial = 0;
        for (int row = 0; row < n; ++row) {
            const QStandardItem *child = group->child(row);
            const Qt::CheckState s = child ? child->checkState() : Qt::Unchecked;
            checked += s == Qt::Checked;
            partial += s == Qt::PartiallyChecked;
        }
        if (checked == n)
            setCheck(group, Qt::Checked);
        else if (checked == 0 && partial == 0)
            setCheck(group, Qt::Unchecked);
        else
            setCheck(group, Qt::PartiallyChecked);
    }
}

void NodeElementModel::setAllChecks(Qt::CheckState state)
{
    // Stays empty when unchecking, so listeners then receive an empty set. When checking, the ids
    // are gathered in the same walk that sets the states, and just if someone listens.
    QSet<UINT64> ids;
    const bool collect =
        state == Qt::Checked && isSignalConnected(QMetaMethod::fromSignal(&NodeElementModel::sigAllCheckedLeaf));
    {
        QuietChecks quiet(this);
        // Groups and elements get the same state directly, so no group has to be derived from its
        // children afterwards.
        forEachItem([&](NodeElementStandardItem *item) {
            setCheck(item, state);
            if (collect)
                ids.insert(item->id());
            return true;
        });
    }
    emit sigAllCheckedLeaf(ids);
    emit sigCheckedChanged();
}

void NodeElementModel::announceAllChecked()
{
    // The check states are not read here: the id of each item goes out as checked, so the caller
    // must be sure that they are.
    QSet<UINT64> ids;
    if (isSignalConnected(QMetaMethod::fromSignal(&NodeElementModel::sigAllCheckedLeaf)))
        forEachItem([&](NodeElementStandardItem *item) {
            ids.insert(item->id());
            return true;
        });
    emit sigAllCheckedLeaf(ids);
    emit sigCheckedChanged();
}

void NodeElementModel::flushQuietChecks()
{
    std::vector<QStandardItem *> changed;
    // Emptied before anything is sent, so a listener that opens a guard of its own starts with a
    // fresh list.
    changed.swap(m_changed);
    // Changes made while signals are blocked from outside are dropped, not kept for later; whoever
    // blocked them has to announce the result.
    if (changed.empty() || signalsBlocked())
        return;
    // One range per parent, from its first to its last changed row.
    QHash<QStandardItem *, QPair<int, int>> ranges;
    std::vector<QStandardItem *> parents;
    for (QStandardItem *item : changed) {
        QStandardItem *parent = item->parent() ? item->parent() : invisibleRootItem();
        const int row = item->row();
        auto it = ranges.find(parent);
        if (it == ranges.end()) {
            ranges.insert(parent, qMakePair(row, row));
            parents.push_back(parent);
        } else {
            // Changed rows 2, 7 and 4 under one parent become the range 2 to 7, so unchanged rows
            // in between are announced too.
            it->first = std::min(it->first, row);
            it->second = std::max(it->second, row);
        }
    }
    m_emittingRanges = true;
    for (QStandardItem *parent : parents) {
        const QPair<int, int> range = ranges.value(parent);
        // The invisible root stands for the top level, which views know as the invalid index.
        const QModelIndex parentIndex = parent == invisibleRootItem() ? QModelIndex() : parent->index();
        emit dataChanged(index(range.first, 0, parentIndex), index(range.second, 0, parentIndex),
                         {Qt::CheckStateRole});
    }
    m_emittingRanges = false;
}

} // namespace QuillonModule
