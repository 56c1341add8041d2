/*
 * Keeps the element tree of one animation and decides when it is written back. loadRecord decodes
 * the stored grouping and hands it to load, which builds the tree from the stored groups, from the
 * scene's node map for elements no group has taken, and from a database of names. Model signals
 * raise m_editedSinceLoad and load lowers it at its end, so that the rebuild does not count as an
 * edit. With m_keepStoredGrouping it lets saveRecord leave an unreadable text alone until the
 * groups are edited. The node map has to be filled before load.
 */
#include "NodeElementManager.h"

#include <velotrand/ElementNames.h>

#include "GroupNodeAni.h"
#include "NodeElementGrouping.h"
#include "NodeElementModel.h"
#include "NodeModelFileRecord.h"
#include "NodeModelFiles.h"
#include "VisualNodeAni.h"

#include <AniActionManager.h>
#include <Global.h>
#include <QVTRecord.h>

#include <json/json.h>

#include <QDebug>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

template <>
QuillonModule::NodeElementManager *Singleton<QuillonModule::NodeElementManager>::m_psInstance = nullptr;

namespace QuillonModule {

namespace {

const QString kGroupingField = QStringLiteral("grouping_name");
const char kGroupingKey[] = "ELEMENT_GROUPING";

// A null node or one of another class has an empty identity, which readElementNames skips.
QString elementIdentity(const vgx::CSceneNode *node)
{
    if (auto *group = dynamic_cast<const GroupNodeAni *>(node))
        return group->name;
    if (auto *visual = dynamic_cast<const VisualNodeAni *>(node))
        return visual->name;
    return QString();
}

} // namespace

NodeElementManager::NodeElementManager() : m_model(new NodeElementModel(nullptr))
{
    // Whether the user changed the groups since the load: a rename, a move
    // (rows in and out), a sort. Check states are not part of the grouping.
    auto edited = [this] { m_editedSinceLoad = true; };
    // These connections name no receiver, so they last until the model is deleted. The manager
    // owns the model and deletes it in its destructor, which keeps the captured pointer valid.
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, edited);
    QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, edited);
    QObject::connect(m_model, &QAbstractItemModel::columnsRemoved, edited);
    QObject::connect(m_model, &QAbstractItemModel::layoutChanged, edited);
    QObject::connect(m_model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &, const QModelIndex &, const QVector<int> &roles) {
                         // An empty role list means that any role may have changed, so it counts
                         // as an edit; a change of the check state role alone does not.
                         if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                             m_editedSinceLoad = true;
                     });
}

NodeElementManager::~NodeElementManager()
{
    delete m_model;
}

void NodeElementManager::load(UINT64 animationId, const Json::Value &grouping)
{
    // Listeners to this first reset find an empty tree and animation id 0; the new id is set only
    // afterwards.
    m_animationId = 0;
    m_model->setRowCount(0);
    emit m_model->sigResetNodeElement();
    m_animationId = animationId;
    m_groupingError.clear();
    m_keepStoredGrouping = false;

    const std::map<uint32_t, AniNodePtr> &nodes = AniActionManager::instance()->nodeMap();
    if (nodes.empty()) {
        // Emptying the tree above may have raised the flag.
        m_editedSinceLoad = false;
        return;
    }

    m_model->beginRebuild();
    // The node map is ascending by id: membership by binary search, and
    // the ids no stored item took are the new elements, still ascending.
    std::vector<UINT64> keys;
    keys.reserve(nodes.size());
    for (const auto &entry : nodes)
        keys.push_back(UINT64(entry.first));
    // One flag for each key, at the same index; readGrouping sets those of the elements it places.
    std::vector<bool> taken(keys.size(), false);
    readGrouping(grouping, keys, taken);

    // Every item is made ticked.
    QList<QStandardItem *> items;
    // With keys 3, 7 and 9 and a stored group holding 7, elements 3 and 9 go to the default group.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!taken[i])
            items << new NodeElementStandardItem(keys[i], QString(), NodeElementKindElement, Qt::Checked);
    NodeElementStandardItem *defaultGroup = m_model->defaultGroupItem();
    if (defaultGroup->checkState() != Qt::Checked) {
        defaultGroup->setCheckState(Qt::Checked);
        defaultGroup->takeCheckStateChange();
    }
    if (!items.isEmpty())
        defaultGroup->appendRows(items);

    // Runs once the items have joined the tree, since it names them by walking the model, and
    // needs the m_animationId set above.
    readElementNames();
    m_model->endRebuild();
    // Every item was made ticked before it joined the tree: a check-all
    // would change nothing, only report them.
    m_model->announceAllChecked();
    emit m_model->sigResetNodeElement();
    // Lowered last, because the rebuild itself can raise it through the model's signals.
    m_editedSinceLoad = false;
}

void NodeElementManager::readGrouping(const Json::Value &document, const std::vector<UINT64> &keys,
                                      std::vector<bool> &taken)
{
    // A document without a usable grouping is not an error: taken stays clear, and load then puts
    // each element of the scene into the default group.
    if (!document.isObject() || !document.isMember(kGroupingKey) || !document[kGroupingKey].isArray())
        return;
    // Signals are held back while the rows go in; the former state is put back at the end, so a
    // block set by a caller stays in force.
    const bool wasBlocked = m_model->blockSignals(true);
    // An element the model no longer has is not made, nor any item after
    // the first of an id in breadth-first order (the order the tree is
    // searched in), so the stored rows are read level by level.
    auto keep = [&](const NodeElementEntry &entry) {
        // Groups are kept even when none of their elements exist any more.
        if (entry.kind != NodeElementKindElement)
            return true;
        // With keys 3, 7 and 9, id 8 lands on 9 and is dropped, while 7 takes index 1 and a second
        // 7 is dropped as taken.
        const auto at = std::lower_bound(keys.begin(), keys.end(), entry.id);
        if (at == keys.end() || *at != entry.id || taken[size_t(at - keys.begin())])
            return false;
        taken[size_t(at - keys.begin())] = true;
        return true;
    };
    struct Level
    {
        QStandardItem *parent;
        const Json::Value *rows;
    };
    // Serves as the queue of the breadth-first walk. Its entries point into document, which must
    // therefore stay unchanged during the loop.
    std::vector<Level> levels{{m_model->invisibleRootItem(), &document[kGroupingKey]}};
    for (size_t next = 0; next < levels.size(); ++next) {
        // A copy, not a reference: the push_back below may move the vector's elements.
        const Level level = levels[next];
        QList<QStandardItem *> rows;
        rows.reserve(int(level.rows->size()));
        for (const Json::Value &object : *level.rows) {
            const NodeElementEntry entry = readNodeElementEntry(object);
            // The children of a dropped entry are not queued, so they are not read from here
            // either.
            if (!keep(entry))
                continue;
            auto *item = new NodeElementStandardItem(entry.id, entry.text, entry.kind, Qt::Checked);
            if (entry.children)
                levels.push_back({item, entry.children});
            rows << item;
        }
        // Rows join before their own rows are read: one insertion each.
        insertItemRows(level.parent, level.parent->rowCount(), rows);
    }
    m_model->blockSignals(wasBlocked);
}

// Other members of document are left alone. An empty tree changes nothing, and a value that is not
// an object is replaced by one.
void NodeElementManager::saveGrouping(Json::Value &document) const
{
    QStandardItem *root = m_model->invisibleRootItem();
    if (root->rowCount() == 0)
        return;
    if (!document.isObject())
        document = Json::Value(Json::objectValue);
    Json::Value array(Json::arrayValue);
    for (int row = 0; row < root->rowCount(); ++row)
        if (auto *item = dynamic_cast<NodeElementStandardItem *>(root->child(row)))
            item->toJson(array);
    document[kGroupingKey] = array;
}

void NodeElementManager::clear()
{
    m_animationId = 0;
    m_model->setRowCount(0);
    emit m_model->sigResetNodeElement();
}

QString NodeElementManager::elementName(UINT64 id) const
{
    const NodeElementStandardItem *item = m_model->findItem(id);
    return item ? item->data(Qt::DisplayRole).toString() : QString();
}

bool NodeElementManager::loadRecord(const QVTRecord &animation)
{
    Json::Value document;
    const QString stored = animation.isNull() ? QString() : animation.asString(kGroupingField);
    const NodeElementGrouping::ReadStatus status = NodeElementGrouping::decode(stored, document);
    // After a failed decode the document is null, so the tree still appears, with its elements in
    // the default group.
    load(animation.isNull() ? 0 : animation.id64(), document);
    if (status != NodeElementGrouping::ReadStatus::Unreadable)
        return true;
    // Set after load, which clears both the flag and the error text.
    m_keepStoredGrouping = true;
    m_groupingError = QStringLiteral("动画的构件分组无法读取，已保留原有分组数据。");
    qWarning().noquote() << "element grouping of animation" << animation.id64()
                         << "cannot be read; the stored text is kept";
    return false;
}

void NodeElementManager::saveRecord(QVTRecord &animation) const
{
    if (animation.isNull())
        return;
    // An empty tree is never written, so loading without scene nodes cannot wipe the stored
    // groups. An unreadable text is replaced only after an edit, and a readable one is written
    // even without an edit.
    const bool emptyTree = m_model->rowCount() == 0;
    if ((m_keepStoredGrouping || emptyTree) && !m_editedSinceLoad)
        return;
    if (emptyTree)
        return;
    Json::Value document(Json::objectValue);
    saveGrouping(document);
    animation.setAsString(kGroupingField, NodeElementGrouping::encode(document));
}

// Reads a scene node's name as a decimal number and looks that number up in the database: node 12
// named "345" gets the text stored under 345. Names that are not numbers, and numbers without a
// text, leave the item as it is.
void NodeElementManager::readElementNames()
{
    const std::map<uint32_t, AniNodePtr> &nodes = AniActionManager::instance()->nodeMap();
    if (nodes.empty())
        return;
    const QVTRecord file = nodeModelFileRecord(m_animationId);
    if (file.isNull())
        return;
    const QString translateId = file.asString(QStringLiteral("translate_file_id"));
    // The id comes from the cloud and becomes a folder name.
    if (!isSafeModelFileId(translateId))
        return;
    const QString path = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/") + translateId +
                         QStringLiteral("/property/velotrand.db");
    if (!QFileInfo(path).isFile())
        return;

    // Guarded like the model files: the package may come from anywhere.
    QHash<int, QString> families;
    QString error;
    // An error is only logged; whatever families holds afterwards is still used.
    if (!velo_trand::ReadElementNames(path, families, &error))
        qDebug().noquote() << "open lumora velotrand.db error:" + error;
    if (families.isEmpty())
        return;

    QHash<UINT64, QString> names;
    for (const auto &entry : nodes) {
        const QString identity = elementIdentity(entry.second.get());
        if (identity.isEmpty())
            continue;
        bool ok = false;
        const int key = identity.toInt(&ok, 10);
        if (!ok)
            continue;
        const QString family = families.value(key);
        if (!family.isEmpty())
            names.insert(UINT64(entry.first), family);
    }
    if (names.isEmpty())
        return;
    // One walk; the first item of an id takes the name.
    m_model->forEachItem([&](NodeElementStandardItem *item) {
        auto it = names.find(item->id());
        if (it != names.end()) {
            item->setElementName(*it);
            names.erase(it);
        }
        // Tells the walk whether names are still waiting, so that it need not go on once the last
        // one is given out.
        return !names.isEmpty();
    });
}

} // namespace QuillonModule
