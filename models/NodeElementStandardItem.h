#pragma once
// One row of the element tree of the open animation: an element of the
// loaded model, a user group or the default group. The id (role 257) and
// the kind (role 258) are answered as item data; the element name is shown
// while the user gave no text of his own.
#include <QStandardItem>

namespace Json {
class Value;
}

using UINT64 = quint64;
using EDOID = quint64;

namespace QuillonModule {

enum NodeElementRole { NodeElementIdRole = Qt::UserRole + 1, NodeElementKindRole = Qt::UserRole + 2 };
enum NodeElementKind { NodeElementKindElement = 0, NodeElementKindGroup = 1, NodeElementKindDefaultGroup = 2 };

// "构件#<id>", "新建编组", "默认分组", or empty for any other kind.
QString nodeElementDefaultName(int kind, UINT64 id);

// One item object of the grouping document, read without its rows.
struct NodeElementEntry
{
    UINT64 id = 0;
    int kind = NodeElementKindElement;
    // Empty where the stored name is missing, not text or the default name.
    QString text;
    // The stored rows: a non-empty array, else null.
    const Json::Value *children = nullptr;
};
NodeElementEntry readNodeElementEntry(const Json::Value &object);

class NodeElementStandardItem : public QStandardItem
{
public:
    // Checkable, in the given state.
    NodeElementStandardItem(UINT64 id, const QString &userText, int kind, Qt::CheckState state = Qt::Unchecked);
    ~NodeElementStandardItem() override;

    UINT64 id() const { return m_id; }
    int kind() const { return m_kind; }

    // Display and edit: the user text, else the element name; the font of
    // the default group is bold.
    QVariant data(int role = Qt::UserRole + 1) const override;
    // A display or edit text equal to the element name is stored empty, so
    // the item keeps showing its element name.
    void setData(const QVariant &value, int role = Qt::UserRole + 1) override;
    QStandardItem *clone() const override;
    void read(QDataStream &in) override;
    void write(QDataStream &out) const override;
    // Natural order of the displayed names ("构件#2" before "构件#10").
    bool operator<(const QStandardItem &other) const override;

    // An empty name gives the default name of the kind.
    void setElementName(const QString &name);
    QString elementName() const;
    // The text the user gave; empty when the item shows its element name.
    QString userText() const;

    // One item object of the grouping document, with its children.
    void fromJson(const Json::Value &object);
    void toJson(Json::Value &array) const;

    // Whether the check state changed since the model last looked; set by
    // setData, taken by the model's item-change handling.
    bool takeCheckStateChange();

protected:
    NodeElementStandardItem(const NodeElementStandardItem &other);

private:
    // Tells the model of a change of a value kept beside the item data.
    void announce(int role);

    // A tree holds one item per element of the model: the id, the kind, the
    // check state and the default flags are kept beside the item data,
    // which most items then need no storage for.
    UINT64 m_id = 0;
    int m_kind = NodeElementKindElement;
    // A Qt::CheckState; -1 without a check box.
    qint8 m_check = Qt::Unchecked;
    // Empty while the default name of the kind applies (made when shown).
    QString m_elementName;
    bool m_checkChanged = false;
};

UINT64 nodeElementItemId(const QStandardItem *item);
int nodeElementItemKind(const QStandardItem *item);

// Inserts the items as rows from row on. Qt 5's list insertion hands its
// model to the items but not to their own rows, so items with rows go in
// one by one; rows of leaves go in as one insertion.
void insertItemRows(QStandardItem *parent, int row, const QList<QStandardItem *> &items);

} // namespace QuillonModule
