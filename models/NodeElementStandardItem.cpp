#include "NodeElementStandardItem.h"

#include <json/json.h>

#include <QDataStream>
#include <QFont>
#include <QStandardItemModel>

#include <algorithm>

namespace QuillonModule {

namespace {

// Reads an integer member without throwing on other types or signs.
UINT64 jsonUInt64(const Json::Value &v)
{
    if (v.isUInt64())
        return v.asUInt64();
    if (v.isInt64())
        return UINT64(v.asInt64());
    return 0;
}

int jsonKind(const Json::Value &v)
{
    if (v.isInt())
        return v.asInt();
    if (v.isUInt())
        return int(v.asUInt());
    return 0;
}

// The trailing run of decimal digits ("\d+$"); -1 when there is none.
int trailingDigitsStart(const QString &text)
{
    int i = text.size();
    while (i > 0 && text.at(i - 1).isDigit())
        --i;
    return i == text.size() ? -1 : i;
}

} // namespace

QString nodeElementDefaultName(int kind, UINT64 id)
{
    switch (kind) {
    case NodeElementKindElement:
        return QStringLiteral("构件#") + QString::number(id);
    case NodeElementKindGroup:
        return QStringLiteral("新建编组");
    case NodeElementKindDefaultGroup:
        return QStringLiteral("默认分组");
    default:
        return QString();
    }
}

UINT64 nodeElementItemId(const QStandardItem *item)
{
    return item ? item->data(NodeElementIdRole).toULongLong() : 0;
}

int nodeElementItemKind(const QStandardItem *item)
{
    return item ? item->data(NodeElementKindRole).toInt() : 0;
}

void insertItemRows(QStandardItem *parent, int row, const QList<QStandardItem *> &items)
{
    if (!parent || items.isEmpty())
        return;
    const bool leaves = std::all_of(items.begin(), items.end(), [](const QStandardItem *item) {
        return item && item->rowCount() == 0;
    });
    if (leaves) {
        parent->insertRows(row, items);
        return;
    }
    for (QStandardItem *item : items)
        if (item)
            parent->insertRow(row++, item);
}

NodeElementStandardItem::NodeElementStandardItem(UINT64 id, const QString &userText, int kind)
{
    // An empty user text is not stored at all: trees hold one item per
    // element of the model, and most show their element name.
    if (!userText.isEmpty())
        QStandardItem::setData(userText, Qt::DisplayRole);
    QStandardItem::setData(QVariant::fromValue<quint64>(id), NodeElementIdRole);
    QStandardItem::setData(kind, NodeElementKindRole);
    setCheckable(true);
    m_checkChanged = false;
}

NodeElementStandardItem::NodeElementStandardItem(const NodeElementStandardItem &other)
    : QStandardItem(other), m_elementName(other.m_elementName)
{
}

NodeElementStandardItem::~NodeElementStandardItem() = default;

QVariant NodeElementStandardItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QString text = userText();
        return text.isEmpty() ? elementName() : text;
    }
    case Qt::FontRole:
        if (nodeElementItemKind(this) == NodeElementKindDefaultGroup) {
            const QVariant stored = QStandardItem::data(Qt::FontRole);
            QFont font = stored.isValid() ? stored.value<QFont>() : QFont();
            font.setBold(true);
            return font;
        }
        return QStandardItem::data(role);
    default:
        return QStandardItem::data(role);
    }
}

void NodeElementStandardItem::setData(const QVariant &value, int role)
{
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && value.toString() == elementName()) {
        QStandardItem::setData(QString(), role);
        return;
    }
    if (role == Qt::CheckStateRole && QStandardItem::data(role) != value)
        m_checkChanged = true;
    QStandardItem::setData(value, role);
}

QStandardItem *NodeElementStandardItem::clone() const
{
    return new NodeElementStandardItem(*this);
}

void NodeElementStandardItem::read(QDataStream &in)
{
    QStandardItem::read(in);
    in >> m_elementName;
}

void NodeElementStandardItem::write(QDataStream &out) const
{
    QStandardItem::write(out);
    out << elementName();
}

bool NodeElementStandardItem::operator<(const QStandardItem &other) const
{
    const int role = model() ? model()->sortRole() : int(Qt::DisplayRole);
    const QVariant mine = data(role);
    if (role != Qt::DisplayRole || mine.userType() != QMetaType::QString)
        return QStandardItem::operator<(other);
    const QString a = mine.toString();
    const QString b = other.data(role).toString();
    const int aDigits = trailingDigitsStart(a);
    const int bDigits = trailingDigitsStart(b);
    if (aDigits < 0 || bDigits < 0)
        return a < b;
    if (QStringRef(&a, 0, aDigits) != QStringRef(&b, 0, bDigits))
        return a < b;
    // Numbers beyond 32 bits read as 0, so such names compare equal and
    // keep their order (the sort is stable).
    return a.mid(aDigits).toInt() < b.mid(bDigits).toInt();
}

void NodeElementStandardItem::setElementName(const QString &name)
{
    m_elementName = name;
}

QString NodeElementStandardItem::elementName() const
{
    return m_elementName.isEmpty() ? nodeElementDefaultName(nodeElementItemKind(this), nodeElementItemId(this))
                                   : m_elementName;
}

QString NodeElementStandardItem::userText() const
{
    return QStandardItem::data(Qt::DisplayRole).toString();
}

void NodeElementStandardItem::fromJson(const Json::Value &object)
{
    if (!object.isObject())
        return;
    const UINT64 id = jsonUInt64(object["id"]);
    const int kind = jsonKind(object["type"]);
    QStandardItem::setData(QVariant::fromValue<quint64>(id), NodeElementIdRole);
    QStandardItem::setData(kind, NodeElementKindRole);
    m_elementName.clear();
    const Json::Value &name = object["name"];
    setData(name.isString() ? QString::fromStdString(name.asString()) : QString(), Qt::DisplayRole);
    const Json::Value &children = object["children"];
    if (!children.isArray() || children.empty())
        return;
    // Filled before they join: one row insertion for all of them.
    QList<QStandardItem *> rows;
    rows.reserve(int(children.size()));
    for (const Json::Value &entry : children) {
        const Json::Value &grandChildren = entry.isObject() ? entry["children"] : entry;
        if (entry.isObject() && (!grandChildren.isArray() || grandChildren.empty())) {
            // A leaf, most rows of a tree: made whole in one go, without
            // the rounds of setData a later fromJson would take.
            const UINT64 childId = jsonUInt64(entry["id"]);
            const int childKind = jsonKind(entry["type"]);
            const Json::Value &childName = entry["name"];
            QString text = childName.isString() ? QString::fromStdString(childName.asString()) : QString();
            if (!text.isEmpty() && text == nodeElementDefaultName(childKind, childId))
                text.clear();
            rows << new NodeElementStandardItem(childId, text, childKind);
            continue;
        }
        auto *child = new NodeElementStandardItem(0, QString(), NodeElementKindElement);
        child->fromJson(entry);
        rows << child;
    }
    insertItemRows(this, rowCount(), rows);
}

void NodeElementStandardItem::toJson(Json::Value &array) const
{
    Json::Value object(Json::objectValue);
    object["id"] = Json::UInt64(nodeElementItemId(this));
    const QString text = userText();
    if (!text.isEmpty())
        object["name"] = text.toStdString();
    const int kind = nodeElementItemKind(this);
    if (kind != NodeElementKindElement)
        object["type"] = kind;
    if (rowCount() > 0) {
        Json::Value children(Json::arrayValue);
        for (int row = 0; row < rowCount(); ++row)
            if (auto *item = dynamic_cast<const NodeElementStandardItem *>(child(row)))
                item->toJson(children);
        object["children"] = children;
    }
    array.append(object);
}

bool NodeElementStandardItem::takeCheckStateChange()
{
    const bool changed = m_checkChanged;
    m_checkChanged = false;
    return changed;
}

} // namespace QuillonModule
