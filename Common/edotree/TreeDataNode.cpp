/*
 * Keeps a node's children in an ordered list for access by row and in a hash for access by id,
 * while each child caches its own row so that its position is known without a search. Whatever
 * shifts or reorders rows must go through renumber, or the cached rows go stale.
 */
#include "TreeDataNode.h"

#include <algorithm>

TreeDataNode::TreeDataNode(int kind, UINT64 id, const QVariant &text, int order, bool populated, Edo *element)
    : m_text(text), m_element(element), m_id(id), m_kind(kind), m_order(order), m_populated(populated)
{
}

TreeDataNode::~TreeDataNode()
{
    deleteChildren();
}

void TreeDataNode::appendChild(TreeDataNode *child)
{
    child->m_parent = this;
    child->m_row = m_children.size();
    m_children.append(child);
    m_byId.insert(child->m_id, child);
}

TreeDataNode *TreeDataNode::child(int row) const
{
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

TreeDataNode *TreeDataNode::takeChild(int row)
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    TreeDataNode *child = m_children.takeAt(row);
    // With a duplicate id the hash holds the child appended last, so taking an earlier one must
    // leave that entry alone.
    if (m_byId.value(child->m_id) == child)
        m_byId.remove(child->m_id);
    child->m_parent = nullptr;
    child->m_row = 0;
    renumber(row);
    return child;
}

void TreeDataNode::deleteChildren()
{
    qDeleteAll(m_children);
    m_children.clear();
    m_byId.clear();
}

void TreeDataNode::sortChildren()
{
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const TreeDataNode *a, const TreeDataNode *b) { return a->m_order < b->m_order; });
    renumber(0);
}

void TreeDataNode::renumber(int from)
{
    for (int i = from; i < m_children.size(); ++i)
        m_children.at(i)->m_row = i;
}
