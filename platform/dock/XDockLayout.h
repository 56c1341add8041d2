#pragma once
// A layout tree for a dock area. Leaves name dock items by key id; split
// nodes lay their children side by side (horizontal) or one above the other
// (vertical) with a size each, read as weights of the space there is; a tab
// node stacks its leaves with one of them current. Children belong to their
// parent node.
#include <QList>
#include <QObject>
#include <QString>

class XDockLayout : public QObject
{
    Q_OBJECT
public:
    enum Kind { Leaf, HorizontalSplit, VerticalSplit, Tabs };

    struct Child
    {
        XDockLayout *layout = nullptr;
        int size = 100;
    };

    Kind kind() const { return m_kind; }
    QString keyId() const { return m_keyId; }
    const QList<Child> &children() const { return m_children; }

    // Adds a leaf for the item with this key id.
    void addLayout(const QString &keyId, int size = 100);
    // Adds a nested node; the node becomes a child of this one.
    void addLayout(XDockLayout *child, int size = 100);

protected:
    XDockLayout(Kind kind, QObject *parent);

private:
    Kind m_kind;
    QString m_keyId;
    QList<Child> m_children;
};
