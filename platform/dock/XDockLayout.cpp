#include "XDockLayout.h"

XDockLayout::XDockLayout(Kind kind, QObject *parent) : QObject(parent), m_kind(kind) {}

void XDockLayout::addLayout(const QString &keyId, int size)
{
    auto *leaf = new XDockLayout(Leaf, this);
    leaf->m_keyId = keyId;
    m_children.append({leaf, size});
}

void XDockLayout::addLayout(XDockLayout *child, int size)
{
    if (!child || child == this)
        return;
    child->setParent(this);
    m_children.append({child, size});
}

QStringList XDockLayout::keyIds() const
{
    if (m_kind == Leaf)
        return {m_keyId};
    QStringList ids;
    for (const Child &c : m_children)
        ids += c.layout->keyIds();
    return ids;
}

const XDockLayout *XDockLayout::firstLeaf() const
{
    if (m_kind == Leaf)
        return this;
    for (const Child &c : m_children)
        if (const XDockLayout *leaf = c.layout->firstLeaf())
            return leaf;
    return nullptr;
}
