/*
 * Item model for a tree of buildings, floors, specialties, element types and elements below a
 * hidden root. build() makes the nodes down to the types and keeps the element table; a type's
 * element rows are made later, once the type is on screen. data() notes unfilled types and queues
 * populateVisible, which calls populateElements. Selection is kept both as flags in the nodes and
 * in the view's selection model, and a type passes its flag on to new rows. Ids to be selected
 * that have no row yet wait in m_pending.
 */
#include "TreeDataModel.h"

#include "CommonServices.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVTField.h>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace {

constexpr FLOORID kOtherModelsFloor = 111;
// Bounds the scroll loops, so a view that never settles cannot hang the program.
constexpr int kMaxScrollRounds = 1000;

// Where a floor (or site) hangs in the tree.
struct FloorPlace
{
    bool found = false;
    UINT64 buildingId = 0;
    QString buildingText;
    int buildingOrder = 0;
    QString floorText;
    int floorOrder = 0;
};

FloorPlace placeOfFloor(const QVTTable &floors, const QVTTable &sites, FLOORID floorId)
{
    FloorPlace place;
    bool isSite = false;
    QVTRecord record = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
    // Floors and sites share one id column in the element table, so an id unknown as a floor is
    // tried as a site.
    if (record.isNull() && !sites.isNull()) {
        record = sites.findByID64(floorId);
        isSite = !record.isNull();
    }
    if (record.isNull()) {
        // This id stands for both building and floor, but only when neither table has a record for
        // it.
        if (floorId == kOtherModelsFloor) {
            place.found = true;
            place.buildingId = kOtherModelsFloor;
            place.buildingText = place.floorText = QStringLiteral("其它模型");
        }
        return place;
    }
    const QVTField link = record.fieldByName(isSite ? QStringLiteral("site_file_id") : QStringLiteral("building_id"));
    // Without a master record the place stays not found, and build() then leaves the whole floor
    // out.
    const QVTRecord master = link.isNull() || link.dataIsNull() ? QVTRecord() : link.masterRecord();
    if (master.isNull())
        return place;
    place.found = true;
    place.floorText = record.asString(QStringLiteral("name"));
    // A site takes its position in the table as its order, while a floor has an order field of its
    // own.
    place.floorOrder = isSite ? record.recNo() : record.asInteger(QStringLiteral("order_no"));
    place.buildingId = master.id64();
    place.buildingText = master.asString(QStringLiteral("name"));
    place.buildingOrder = master.asInteger(QStringLiteral("order_no"));
    return place;
}

// Elements read from a model store carry ids only: their type and
// specialty are then named as the project's "element_type" table names them.
struct TypeTexts
{
    QString type;
    QString specialty;
};

TypeTexts typeTexts(const QVTTable &types, const Edo *edo)
{
    // The element's own names come first; the table only fills in those that are empty.
    TypeTexts texts{edo->typeName(), edo->specialtyName()};
    if ((!texts.type.isEmpty() && !texts.specialty.isEmpty()) || types.isNull())
        return texts;
    const QVTRecord record = types.locate(QStringLiteral("element_type_id"), edo->elementTypeID());
    if (record.isNull())
        return texts;
    if (texts.type.isEmpty())
        texts.type = record.asString(QStringLiteral("name"));
    if (texts.specialty.isEmpty() && !record.isNull(QStringLiteral("specialty_id")))
        texts.specialty = record.evalExpr(QStringLiteral("~specialty_id.name")).asString();
    return texts;
}

// An element without a name of its own is shown as its type and its id.
QString elementText(const Edo *edo, const TreeDataNode *typeNode)
{
    if (!edo->name().isEmpty())
        return edo->name();
    const QString id = QString::number(edo->id());
    const QString type = typeNode->text().toString();
    return type.isEmpty() ? id : type + QLatin1Char(' ') + id;
}

TreeDataNode *newRoot()
{
    return new TreeDataNode(TreeDataNode::Root, 0, QStringLiteral("root"), 0, true);
}

// Compares the depth with the node kinds, so the kinds from Root to Specialty must be numbered in
// the order of their levels. Children of a type node are not sorted.
void sortLevels(TreeDataNode *node, int depth)
{
    // Root, building, floor and specialty nodes order their children.
    if (depth > TreeDataNode::Specialty)
        return;
    node->sortChildren();
    for (TreeDataNode *child : node->children())
        sortLevels(child, depth + 1);
}

} // namespace

TreeDataModel::TreeDataModel(QAbstractItemView *view, QObject *parent)
    : QAbstractItemModel(parent), m_view(view)
{
}

TreeDataModel::~TreeDataModel()
{
    delete m_root;
}

TreeDataNode *TreeDataModel::nodeFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root;
    // The pointer was stored by createIndex, so the index must come from this model and its node
    // must still exist.
    return static_cast<TreeDataNode *>(index.internalPointer());
}

QModelIndex TreeDataModel::index(int row, int column, const QModelIndex &parent) const
{
    // A parent index from another model is refused because its internal pointer would be read as
    // one of our nodes.
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return QModelIndex();
    const TreeDataNode *node = nodeFromIndex(parent);
    TreeDataNode *child = node ? node->child(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TreeDataModel::parent(const QModelIndex &child) const
{
    const TreeDataNode *node = child.isValid() ? nodeFromIndex(child) : nullptr;
    // Top-level rows hang under the root, which has no index of its own; Qt expects an invalid
    // index for it.
    if (!node || !node->parent() || node->parent() == m_root)
        return QModelIndex();
    return createIndex(node->parent()->row(), 0, node->parent());
}

int TreeDataModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TreeDataNode *node = nodeFromIndex(parent);
    return node ? node->childCount() : 0;
}

int TreeDataModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TreeDataModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    const TreeDataNode *node = nodeFromIndex(parent);
    // An unfilled type claims to have children although rowCount is still 0, so the view offers to
    // expand it before its rows exist.
    return node && (node->childCount() > 0 || !node->populated());
}

QVariant TreeDataModel::data(const QModelIndex &index, int role) const
{
    TreeDataNode *node = index.isValid() ? nodeFromIndex(index) : nullptr;
    if (!node || role != Qt::DisplayRole)
        return QVariant();
    if (!node->populated()) {
        // Rows are never made while the view reads; the check runs after the paint.
        m_asked.insert(node);
        // One paint may ask about many types; the flag reduces that to a single queued check.
        if (!m_checkQueued) {
            m_checkQueued = true;
            // Passing this as the context drops the call if the model is deleted before the timer
            // fires.
            QTimer::singleShot(0, this, [this] { const_cast<TreeDataModel *>(this)->populateVisible(); });
        }
    }
    return node->text();
}

QVariant TreeDataModel::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_root)
        return m_root->text();
    return QVariant();
}

Qt::ItemFlags TreeDataModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Has to run between beginResetModel and endResetModel, because indexes the view holds point to
// the deleted nodes.
void TreeDataModel::resetRoot()
{
    // The set holds plain node pointers, which the delete below would leave dangling.
    m_asked.clear();
    delete m_root;
    m_root = newRoot();
}

void TreeDataModel::clear()
{
    beginResetModel();
    resetRoot();
    endResetModel();
}

void TreeDataModel::build(const FloorTypeEdoHash &data)
{
    // Ids still waiting belong to the previous table and must not select anything in the new one.
    m_pending.clear();
    beginResetModel();
    resetRoot();
    // Kept because element rows are made from it after build() has returned. The elements
    // themselves still belong to the element manager and must stay alive as long as the table is
    // used.
    m_data = data;
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));
    const QVTTable sites = CommonServices::table(QStringLiteral("site"));
    const QVTTable types = CommonServices::table(QStringLiteral("element_type"));
    for (auto floor = m_data.constBegin(); floor != m_data.constEnd(); ++floor) {
        const FloorPlace place = placeOfFloor(floors, sites, floor.key());
        if (!place.found)
            continue;
        // Floors come in hash order, so the building may already exist from an earlier floor.
        TreeDataNode *building = m_root->childById(place.buildingId);
        if (!building) {
            building = new TreeDataNode(TreeDataNode::Building, place.buildingId, place.buildingText,
                                        place.buildingOrder, true);
            m_root->appendChild(building);
        }
        auto *floorNode = new TreeDataNode(TreeDataNode::Floor, floor.key(), place.floorText, place.floorOrder, true);
        building->appendChild(floorNode);
        for (auto type = floor->constBegin(); type != floor->constEnd(); ++type) {
            if (type->isEmpty())
                continue;
            // One element speaks for the whole group: its specialty decides where the type hangs.
            // typeNodeOf has to allow for this when it looks up another element of the same type.
            const Edo *first = type->constBegin().value();
            const UINT64 specialtyId = UINT64(first->specialtyId());
            const TypeTexts texts = typeTexts(types, first);
            TreeDataNode *specialty = floorNode->childById(specialtyId);
            if (!specialty) {
                specialty = new TreeDataNode(TreeDataNode::Specialty, specialtyId, texts.specialty,
                                             first->specialtyId(), true);
                floorNode->appendChild(specialty);
            }
            // Type nodes are the only ones created as not populated, which is what later triggers
            // the filling of their rows.
            if (!specialty->childById(type.key()))
                specialty->appendChild(new TreeDataNode(TreeDataNode::ElementType, type.key(), texts.type,
                                                        int(type.key()), false));
        }
    }
    // Sorted before the reset ends, since row numbers must not change once the view has fetched
    // indexes.
    sortLevels(m_root, TreeDataNode::Root);
    endResetModel();
}

bool TreeDataModel::isOnScreen(const QModelIndex &index) const
{
    if (!m_view || m_view->model() != this || !m_view->isVisible() || !index.isValid())
        return false;
    const QRect rect = m_view->visualRect(index);
    // Only the top edge has to lie in the viewport. A row inside a collapsed branch has an empty
    // rectangle and fails the height test.
    return rect.height() > 0 && rect.top() >= 0 && rect.top() < m_view->viewport()->height();
}

bool TreeDataModel::populateVisible()
{
    // Reset first, so that painting caused by the filling below can queue another check.
    m_checkQueued = false;
    // Works on a copy because populateElements removes nodes from m_asked and repainting may add
    // some.
    const QSet<TreeDataNode *> asked = m_asked;
    m_asked.clear();
    bool filled = false;
    for (TreeDataNode *node : asked) {
        // Types that have scrolled away are forgotten here; data() notes them again when they are
        // next painted.
        if (!node->populated() && isOnScreen(indexForNode(node))) {
            populateElements(node, true);
            filled = true;
        }
    }
    return filled;
}

void TreeDataModel::populateElements(TreeDataNode *node, bool refresh)
{
    if (!node || node->populated() || node->kind() != TreeDataNode::ElementType)
        return;
    m_asked.remove(node);
    const TreeDataNode *floor = node->parent() ? node->parent()->parent() : nullptr;
    // The floor lies two levels above the type, past the specialty; its id and the type's id lead
    // to the elements in the table.
    const QHash<EDOID, Edo *> edos = floor ? m_data.value(floor->id()).value(node->id()) : QHash<EDOID, Edo *>();
    const QModelIndex parentIndex = indexForNode(node);
    QList<int> pendingRows;
    // An empty group would give the range 0 to -1, which is not a valid insertion. The node is
    // still marked as populated below, so it stops asking and no longer claims children.
    if (!edos.isEmpty())
        beginInsertRows(parentIndex, 0, edos.size() - 1);
    for (auto it = edos.constBegin(); it != edos.constEnd(); ++it) {
        auto *element = new TreeDataNode(TreeDataNode::Element, it.key(), elementText(it.value(), node), 0, true,
                                         it.value());
        node->appendChild(element);
        element->setSelected(node->selected());
        // Under a selected type each row is already flagged, so the waiting ids matter only under
        // an unselected one.
        if (!m_pending.isEmpty() && !element->selected() && m_pending.contains(it.key())) {
            element->setSelected(true);
            pendingRows.append(element->row());
        }
    }
    // Set before endInsertRows, as the view may read the model in response and would otherwise
    // find the type still unfilled.
    node->setPopulated(true);
    if (!edos.isEmpty())
        endInsertRows();

    // Selecting has to wait until the insertion has ended, because the indexes of the new rows are
    // not usable before that.
    QItemSelectionModel *selection = m_view ? m_view->selectionModel() : nullptr;
    // The view may have no model or another one at this moment, and its selection model would then
    // not accept our indexes.
    if (selection && selection->model() == this) {
        // Blocked so that rows selected while filling are not taken for a choice made by the user.
        const QSignalBlocker blocker(selection);
        if (node->selected() && node->childCount() > 0) {
            selection->select(QItemSelection(index(0, 0, parentIndex), index(node->childCount() - 1, 0, parentIndex)),
                              QItemSelectionModel::Select);
        } else if (!pendingRows.isEmpty()) {
            QItemSelection added;
            for (int row : pendingRows) {
                const QModelIndex i = index(row, 0, parentIndex);
                added.select(i, i);
            }
            selection->select(added, QItemSelectionModel::Select);
        }
    }
    // The blocked selection model sends the view no change, so a repaint is asked for here.
    if (refresh && m_view)
        m_view->viewport()->update();
}

void TreeDataModel::collectSelectedEdos(const TreeDataNode *node, FloorEdoIds &out) const
{
    if (!node)
        return;
    // An element counts by its own flag and is filed under its own floor. A single element taken
    // out with Ctrl is therefore left out even when its type is still flagged.
    if (node->kind() == TreeDataNode::Element) {
        if (node->selected() && node->element())
            out[node->element()->floor()].insert(node->id());
        return;
    }
    // A selected type without rows stands for all its elements, so their ids come straight from
    // the table. If it holds three elements, three ids go out although no row was made.
    if (node->kind() == TreeDataNode::ElementType && node->selected() && !node->populated()) {
        const TreeDataNode *floor = node->parent() ? node->parent()->parent() : nullptr;
        if (floor) {
            const QHash<EDOID, Edo *> edos = m_data.value(floor->id()).value(node->id());
            QSet<EDOID> &ids = out[floor->id()];
            for (auto it = edos.constBegin(); it != edos.constEnd(); ++it)
                ids.insert(it.key());
        }
    }
    for (const TreeDataNode *child : node->children())
        collectSelectedEdos(child, out);
}

// Clears the flags alone; the view's selection is left to the caller.
void TreeDataModel::clearSelectedFlags(TreeDataNode *node)
{
    if (!node)
        return;
    node->setSelected(false);
    for (TreeDataNode *child : node->children())
        clearSelectedFlags(child);
}

QModelIndex TreeDataModel::indexForNode(const TreeDataNode *node) const
{
    // The root has no parent and maps to the invalid index, the counterpart of nodeFromIndex.
    if (!node || !node->parent())
        return QModelIndex();
    return createIndex(node->row(), 0, const_cast<TreeDataNode *>(node));
}

TreeDataNode *TreeDataModel::typeNodeOf(const Edo *edo) const
{
    // Uses the same place lookup as build(), so the building id found here matches the one in the
    // tree.
    const FloorPlace place = placeOfFloor(CommonServices::table(QStringLiteral("floor")),
                                          CommonServices::table(QStringLiteral("site")), edo->floor());
    if (!place.found || !m_root)
        return nullptr;
    const TreeDataNode *building = m_root->childById(place.buildingId);
    const TreeDataNode *floor = building ? building->childById(edo->floor()) : nullptr;
    if (!floor)
        return nullptr;
    // A type hangs under the specialty of its first element, which may not be this one's.
    if (const TreeDataNode *specialty = floor->childById(UINT64(edo->specialtyId())))
        if (TreeDataNode *type = specialty->childById(UINT64(edo->elementTypeID())))
            return type;
    for (const TreeDataNode *specialty : floor->children())
        if (TreeDataNode *type = specialty->childById(UINT64(edo->elementTypeID())))
            return type;
    return nullptr;
}

void TreeDataModel::selectEdos(const QHash<EDOID, Edo *> &edos)
{
    // Each call replaces the waiting ids of the one before, even when the new set is empty.
    m_pending.clear();
    if (edos.isEmpty() || !m_root)
        return;
    // Starts as a copy from which found elements are removed. For ids 1, 2 and 3 with a row only
    // for 1, found gets 1 and m_pending gets 2 and 3, which are selected when their types are
    // filled.
    QHash<EDOID, Edo *> left = edos;
    QList<QModelIndex> found;
    for (const TreeDataNode *building : m_root->children())
        for (const TreeDataNode *floor : building->children())
            for (const TreeDataNode *specialty : floor->children())
                for (const TreeDataNode *type : specialty->children()) {
                    if (!type->populated())
                        continue;
                    for (const TreeDataNode *element : type->children())
                        if (left.remove(element->id()))
                            found.append(indexForNode(element));
                }
    // Must be done before the scrolling below, since populateElements looks up the waiting ids
    // while it makes rows.
    for (auto it = left.constBegin(); it != left.constEnd(); ++it)
        m_pending.insert(it.key());

    if (!m_view)
        return;
    // No wanted element has a row yet, so one type is brought on screen and filled; its waiting
    // elements are selected in the process.
    if (found.isEmpty()) {
        for (auto it = edos.constBegin(); it != edos.constEnd(); ++it) {
            const Edo *edo = it.value();
            // Skips elements that the table does not hold under their own floor and type, as the
            // tree cannot show them.
            if (!edo || !m_data.value(edo->floor()).value(UINT64(edo->elementTypeID())).contains(it.key()))
                continue;
            TreeDataNode *type = typeNodeOf(edo);
            if (!type)
                return;
            const QModelIndex typeIndex = indexForNode(type);
            // Scrolls and repaints at once instead of waiting for the event loop, because the
            // on-screen test needs the current layout. The loop ends when the type has rows, the
            // view is hidden or the limit is reached.
            for (int round = 0; round <= kMaxScrollRounds && type->childCount() == 0; ++round) {
                m_view->scrollTo(typeIndex, QAbstractItemView::PositionAtCenter);
                m_view->viewport()->repaint();
                if (isOnScreen(typeIndex))
                    populateElements(type, true);
                if (!m_view->isVisible())
                    break; // a hidden view shows nothing; the elements stay pending
            }
            // The row may still be missing if the loop gave up, and then nothing is scrolled to.
            if (const TreeDataNode *element = type->childById(it.key()))
                scrollUntilVisible(indexForNode(element));
            return; // only the first element is revealed
        }
        return;
    }
    scrollUntilVisible(found.first());
    if (QItemSelectionModel *selection = m_view->selectionModel()) {
        const QSignalBlocker blocker(selection);
        // The plain indexes still hold after the scrolling: it can fill other types, but it never
        // moves rows within a type already filled.
        QItemSelection chosen;
        for (const QModelIndex &i : found)
            chosen.select(i, i);
        selection->select(chosen, QItemSelectionModel::Select);
    }
    m_view->viewport()->update();
}

void TreeDataModel::scrollUntilVisible(const QModelIndex &index)
{
    if (!m_view || !index.isValid())
        return;
    // Filling types inserts rows during the loop; a persistent index is kept up to date by the
    // model and turns invalid if the model is reset.
    const QPersistentModelIndex target(index);
    for (int round = 0; round < kMaxScrollRounds && m_view->isVisible() && target.isValid(); ++round) {
        // Measured before the repaint, so the loop stops only when the row was already in full
        // view and nothing was filled afterwards. Otherwise another round checks the position
        // again.
        const bool shown = isWhollyOnScreen(target);
        if (!shown)
            m_view->scrollTo(target, QAbstractItemView::PositionAtCenter);
        m_view->viewport()->repaint();
        // Fill the types now on screen here: filled later, their rows would push the target away.
        if (!populateVisible() && shown)
            return;
    }
}

bool TreeDataModel::isWhollyOnScreen(const QModelIndex &index) const
{
    if (!isOnScreen(index))
        return false;
    // Adds the lower edge to the test. In a viewport 200 high, a row 20 high with its top at 190
    // is on screen, but its bottom at 209 means it is not wholly so.
    return m_view->visualRect(index).bottom() <= m_view->viewport()->height();
}
