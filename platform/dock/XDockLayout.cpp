/*
 * Builds the tree by appending children in order, each parented to its node so that deleting a
 * node deletes its subtree.
 */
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
