#include "NodeElementManager.h"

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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <vector>

template <>
QuillonModule::NodeElementManager *Singleton<QuillonModule::NodeElementManager>::m_psInstance = nullptr;

namespace QuillonModule {

namespace {

const QString kGroupingField = QStringLiteral("grouping_name");
const char kGroupingKey[] = "ELEMENT_GROUPING";

// Ticks an item and its rows (not yet shown: no signals to send).
void checkSubtree(QStandardItem *root)
{
    std::vector<QStandardItem *> stack{root};
    while (!stack.empty()) {
        QStandardItem *item = stack.back();
        stack.pop_back();
        item->setCheckState(Qt::Checked);
        if (auto *element = dynamic_cast<NodeElementStandardItem *>(item))
            element->takeCheckStateChange();
        for (int row = 0; row < item->rowCount(); ++row)
            if (QStandardItem *child = item->child(row))
                stack.push_back(child);
    }
}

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
    QObject::connect(m_model, &QAbstractItemModel::rowsInserted, edited);
    QObject::connect(m_model, &QAbstractItemModel::rowsRemoved, edited);
    QObject::connect(m_model, &QAbstractItemModel::columnsRemoved, edited);
    QObject::connect(m_model, &QAbstractItemModel::layoutChanged, edited);
    QObject::connect(m_model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &, const QModelIndex &, const QVector<int> &roles) {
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
    m_animationId = 0;
    m_model->setRowCount(0);
    emit m_model->sigResetNodeElement();
    m_animationId = animationId;
    m_groupingError.clear();
    m_keepStoredGrouping = false;

    const std::map<uint32_t, AniNodePtr> &nodes = AniActionManager::instance()->nodeMap();
    if (nodes.empty()) {
        m_editedSinceLoad = false;
        return;
    }

    m_model->beginRebuild();
    readGrouping(grouping);

    // The node map is ascending by id: membership by binary search, and
    // the ids no stored item took are the new elements, still ascending.
    std::vector<UINT64> keys;
    keys.reserve(nodes.size());
    for (const auto &entry : nodes)
        keys.push_back(UINT64(entry.first));
    std::vector<bool> taken(keys.size(), false);
    // One walk instead of a search per id: an element the model no longer
    // has goes, and so does every item after the first of an id.
    std::vector<QStandardItem *> gone;
    m_model->forEachItem([&](NodeElementStandardItem *item) {
        if (nodeElementItemKind(item) != NodeElementKindElement)
            return true;
        const auto at = std::lower_bound(keys.begin(), keys.end(), nodeElementItemId(item));
        if (at == keys.end() || *at != nodeElementItemId(item) || taken[size_t(at - keys.begin())])
            gone.push_back(item);
        else
            taken[size_t(at - keys.begin())] = true;
        return true;
    });
    // Deepest first, so that no item is removed after its parent.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        QStandardItem *item = *it;
        QStandardItem *parent = item->parent() ? item->parent() : m_model->invisibleRootItem();
        parent->removeRow(item->row());
    }

    QList<QStandardItem *> items;
    for (size_t i = 0; i < keys.size(); ++i)
        if (!taken[i]) {
            auto *item = new NodeElementStandardItem(keys[i], QString(), NodeElementKindElement);
            item->setCheckState(Qt::Checked);
            item->takeCheckStateChange();
            items << item;
        }
    NodeElementStandardItem *defaultGroup = m_model->defaultGroupItem();
    checkSubtree(defaultGroup);
    if (!items.isEmpty())
        defaultGroup->appendRows(items);

    readElementNames();
    m_model->endRebuild();
    // Every item was made ticked before it joined the tree: the check-all
    // changes nothing and reports them.
    m_model->SlotSelectAll();
    emit m_model->sigResetNodeElement();
    m_editedSinceLoad = false;
}

void NodeElementManager::readGrouping(const Json::Value &document)
{
    const bool wasBlocked = m_model->blockSignals(true);
    if (document.isObject() && document.isMember(kGroupingKey) && document[kGroupingKey].isArray()) {
        // Each row is filled before it joins the tree.
        QList<QStandardItem *> rows;
        for (const Json::Value &entry : document[kGroupingKey]) {
            auto *item = new NodeElementStandardItem(0, QString(), NodeElementKindElement);
            item->fromJson(entry);
            checkSubtree(item);
            rows << item;
        }
        insertItemRows(m_model->invisibleRootItem(), 0, rows);
    }
    m_model->blockSignals(wasBlocked);
}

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
    load(animation.isNull() ? 0 : animation.id64(), document);
    if (status != NodeElementGrouping::ReadStatus::Unreadable)
        return true;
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
    const bool emptyTree = m_model->rowCount() == 0;
    if ((m_keepStoredGrouping || emptyTree) && !m_editedSinceLoad)
        return;
    if (emptyTree)
        return;
    Json::Value document(Json::objectValue);
    saveGrouping(document);
    animation.setAsString(kGroupingField, NodeElementGrouping::encode(document));
}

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

    QHash<int, QString> families;
    const QString connection = QStringLiteral("LUMORA_VELOTRAND");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            qDebug().noquote() << "open lumora velotrand.db error:" + db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (query.exec(QStringLiteral("SELECT id,family_name FROM element")))
                while (query.next())
                    families.insert(query.value(0).toInt(), query.value(1).toString());
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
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
        auto it = names.find(nodeElementItemId(item));
        if (it != names.end()) {
            item->setElementName(*it);
            names.erase(it);
        }
        return !names.isEmpty();
    });
}

} // namespace QuillonModule
