/*
 * Implements a tree item that keeps id, kind, check state and element name in members and leaves
 * the user text and the remaining roles to the base class. data() and setData() map roles onto
 * those members, so the model and its views see ordinary item data. Loading goes from a JSON
 * object through readNodeElementEntry() to an entry and then to items, nested rows by recursion;
 * toJson() writes the same shape back.
 */
#include "NodeElementStandardItem.h"

#include <json/json.h>

#include <QDataStream>
#include <QFont>
#include <QStandardItemModel>

#include <algorithm>
#include <cstring>

namespace QuillonModule {

namespace {

// Reads an integer member without throwing on other types or signs.
UINT64 jsonUInt64(const Json::Value &v)
{
    // Covers the integers from 0 up. A negative one falls to the next test and wraps, so -1
    // becomes 18446744073709551615; text, null and fractions give 0.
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
    // For "构件#12" the scan stops at 3, the position of the 1. Text of digits alone gives 0, so
    // callers must test for a negative result, not for zero.
    int i = text.size();
    while (i > 0 && text.at(i - 1).isDigit())
        --i;
    return i == text.size() ? -1 : i;
}

// Qt keeps an item's flags as its data of this role, read through data().
constexpr int kFlagsRole = Qt::UserRole - 1;

// The flags of an item no one set flags on: Qt's defaults, checkable.
int defaultFlags()
{
    static const int flags = int(QStandardItem().flags() | Qt::ItemIsUserCheckable);
    return flags;
}

// Reads the rows into the parent, each filled before it joins.
void appendEntries(QStandardItem *parent, const Json::Value &children)
{
    QList<QStandardItem *> rows;
    rows.reserve(int(children.size()));
    for (const Json::Value &child : children) {
        const NodeElementEntry entry = readNodeElementEntry(child);
        auto *item = new NodeElementStandardItem(entry.id, entry.text, entry.kind);
        // The recursion fills the item while it has no model yet, so its inner levels signal no
        // row insertions.
        if (entry.children)
            appendEntries(item, *entry.children);
        rows << item;
    }
    insertItemRows(parent, parent->rowCount(), rows);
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

NodeElementEntry readNodeElementEntry(const Json::Value &object)
{
    // entry.children will point into object, so the entry must not be used after the JSON value is
    // gone.
    NodeElementEntry entry;
    if (!object.isObject())
        return entry;
    // One pass over the members instead of a search per name: most
    // objects of a grouping are elements with an id only.
    const Json::Value *name = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const char *end = nullptr;
        const char *key = it.memberName(&end);
        // Compares length and bytes through the end pointer, which avoids making a std::string for
        // each member. The length test keeps "id" from matching a longer key that starts the same.
        const auto is = [&](const char *wanted, size_t size) {
            return size_t(end - key) == size && std::memcmp(key, wanted, size) == 0;
        };
        if (is("id", 2))
            entry.id = jsonUInt64(*it);
        else if (is("type", 4))
            entry.kind = jsonKind(*it);
        else if (is("name", 4))
            name = &*it;
        else if (is("children", 8) && it->isArray() && !it->empty())
            entry.children = &*it;
    }
    // Judged after the loop, because the default name needs id and type, which may come after the
    // name. With id 7 and no type, "构件#7" is cleared.
    if (name && name->isString()) {
        entry.text = QString::fromStdString(name->asString());
        if (entry.text == nodeElementDefaultName(entry.kind, entry.id))
            entry.text.clear();
    }
    return entry;
}

UINT64 nodeElementItemId(const QStandardItem *item)
{
    return item ? item->data(NodeElementIdRole).toULongLong() : 0;
}

int nodeElementItemKind(const QStandardItem *item)
{
    // Null gives 0 as well, which is the element kind: a caller that must tell the two apart has
    // to test the pointer itself.
    return item ? item->data(NodeElementKindRole).toInt() : 0;
}

void insertItemRows(QStandardItem *parent, int row, const QList<QStandardItem *> &items)
{
    // On this return nothing takes ownership; the items stay with the caller.
    if (!parent || items.isEmpty())
        return;
    // A null entry makes this false too. The loop below then skips it without using up a row: A,
    // null, B from row 3 land at 3 and 4.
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

NodeElementStandardItem::NodeElementStandardItem(UINT64 id, const QString &userText, int kind, Qt::CheckState state)
    : m_id(id), m_kind(kind), m_check(qint8(state))
{
    // An empty user text is not stored at all: most items show their
    // element name. Checkable through the flags data() answers.
    if (!userText.isEmpty())
        QStandardItem::setData(userText, Qt::DisplayRole);
}

// The base copy brings the item data but neither the model nor child rows. m_checkChanged starts
// as false, so a copy reports no pending change.
NodeElementStandardItem::NodeElementStandardItem(const NodeElementStandardItem &other)
    : QStandardItem(other), m_id(other.m_id), m_kind(other.m_kind), m_check(other.m_check),
      m_elementName(other.m_elementName)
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
    case NodeElementIdRole:
        return QVariant::fromValue<quint64>(m_id);
    case NodeElementKindRole:
        return m_kind;
    case Qt::CheckStateRole:
        return m_check < 0 ? QVariant() : QVariant(int(m_check));
    case kFlagsRole: {
        // Flags given through setFlags() are stored by the base class under this role and win over
        // the shared default.
        const QVariant stored = QStandardItem::data(role);
        return stored.isValid() ? stored : QVariant(defaultFlags());
    }
    case Qt::FontRole:
        if (m_kind == NodeElementKindDefaultGroup) {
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
    switch (role) {
    case NodeElementIdRole:
        if (m_id != value.toULongLong()) {
            m_id = value.toULongLong();
            announce(role);
        }
        return;
    case NodeElementKindRole:
        if (m_kind != value.toInt()) {
            m_kind = value.toInt();
            announce(role);
        }
        return;
    case Qt::CheckStateRole: {
        // An invalid value takes the check box away.
        const qint8 state = value.isValid() ? qint8(value.toInt()) : qint8(-1);
        if (state != m_check) {
            // Both members are set before announce(), because a handler run by the signal may call
            // takeCheckStateChange() at once.
            m_check = state;
            m_checkChanged = true;
            announce(role);
        }
        return;
    }
    case Qt::DisplayRole:
    case Qt::EditRole:
        // For id 7 without an element name, typing "构件#7" stores an empty text, so an element name
        // set later still shows through.
        if (value.toString() == elementName()) {
            QStandardItem::setData(QString(), role);
            return;
        }
        break;
    default:
        break;
    }
    QStandardItem::setData(value, role);
}

void NodeElementStandardItem::announce(int role)
{
    // As QStandardItem::setData tells its model; the model passes it on
    // as itemChanged. Bulk changes block the model's signals: the row of
    // the item need not be looked up then.
    QStandardItemModel *m = model();
    if (m && !m->signalsBlocked()) {
        const QModelIndex at = index();
        emit m->dataChanged(at, at, {role});
    }
}

QStandardItem *NodeElementStandardItem::clone() const
{
    return new NodeElementStandardItem(*this);
}

void NodeElementStandardItem::read(QDataStream &in)
{
    // Must mirror write() in order and width: base data, 64-bit id, 32-bit kind, 8-bit check
    // state, then the name. The members are set directly, so their change is not announced.
    QStandardItem::read(in);
    quint64 id = 0;
    qint32 kind = 0;
    qint8 check = -1;
    in >> id >> kind >> check >> m_elementName;
    m_id = id;
    m_kind = kind;
    m_check = check;
}

void NodeElementStandardItem::write(QDataStream &out) const
{
    QStandardItem::write(out);
    out << quint64(m_id) << qint32(m_kind) << m_check << m_elementName;
}

bool NodeElementStandardItem::operator<(const QStandardItem &other) const
{
    const int role = model() ? model()->sortRole() : int(Qt::DisplayRole);
    const QVariant mine = data(role);
    if (role != Qt::DisplayRole || mine.userType() != QMetaType::QString)
        return QStandardItem::operator<(other);
    const QString a = mine.toString();
    const QString b = other.data(role).toString();
    // In "构件#2" and "构件#10" both digit runs start at 3 behind equal prefixes, so 2 and 10 are
    // compared as numbers; plain text order would put the 10 first.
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
    // Sends no change signal: a caller that renames items on show has to see to the refresh
    // itself.
    m_elementName = name;
}

QString NodeElementStandardItem::elementName() const
{
    return m_elementName.isEmpty() ? nodeElementDefaultName(m_kind, m_id) : m_elementName;
}

QString NodeElementStandardItem::userText() const
{
    // Asks the base class, since data() of this class calls this method and would recurse.
    return QStandardItem::data(Qt::DisplayRole).toString();
}

void NodeElementStandardItem::fromJson(const Json::Value &object)
{
    if (!object.isObject())
        return;
    const NodeElementEntry entry = readNodeElementEntry(object);
    m_id = entry.id;
    m_kind = entry.kind;
    // Cleared before the text is set, because setData() compares the text with elementName(),
    // which must by then follow the new id and kind.
    m_elementName.clear();
    setData(entry.text, Qt::DisplayRole);
    // The stored rows go behind those the item already has; old rows are not removed here.
    if (entry.children)
        appendEntries(this, *entry.children);
}

void NodeElementStandardItem::toJson(Json::Value &array) const
{
    Json::Value object(Json::objectValue);
    // Check states and element names are not written, and kind 0 is left out because the reader
    // assumes it: element 7 without user text or rows becomes an object with its id alone.
    object["id"] = Json::UInt64(m_id);
    const QString text = userText();
    if (!text.isEmpty())
        object["name"] = text.toStdString();
    if (m_kind != NodeElementKindElement)
        object["type"] = m_kind;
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
    // Reading clears the flag, so a change is reported to the first caller that asks and not
    // again.
    const bool changed = m_checkChanged;
    m_checkChanged = false;
    return changed;
}

} // namespace QuillonModule
