#pragma once
// One node of the element tree: root, building or site file, floor or
// site, specialty, element type or element. Owns its children.
#include "EdoTreeTypes.h"

#include <QList>
#include <QVariant>

class TreeDataNode
{
public:
    enum Kind { Root = 0, Building = 1, Floor = 2, Specialty = 3, ElementType = 4, Element = 5 };

    TreeDataNode(int kind, UINT64 id, const QVariant &text, int order, bool populated, Edo *element = nullptr);
    ~TreeDataNode();
    TreeDataNode(const TreeDataNode &) = delete;
    TreeDataNode &operator=(const TreeDataNode &) = delete;

    // Takes over the child and files it by its id.
    void appendChild(TreeDataNode *child);
    // Null outside 0..childCount()-1.
    TreeDataNode *child(int row) const;
    TreeDataNode *childById(UINT64 id) const { return m_byId.value(id); }
    int childCount() const { return m_children.size(); }
    const QList<TreeDataNode *> &children() const { return m_children; }
    // Position in the parent's children; 0 for the root.
    int row() const { return m_row; }
    // Out of the list without deleting it; null outside the range.
    TreeDataNode *takeChild(int row);
    void deleteChildren();
    // Stable ascending sort of the children by order.
    void sortChildren();

    TreeDataNode *parent() const { return m_parent; }
    int kind() const { return m_kind; }
    UINT64 id() const { return m_id; }
    const QVariant &text() const { return m_text; }
    void setText(const QVariant &text) { m_text = text; }
    int order() const { return m_order; }
    void setOrder(int order) { m_order = order; }
    Edo *element() const { return m_element; }
    bool populated() const { return m_populated; }
    void setPopulated(bool on) { m_populated = on; }
    bool selected() const { return m_selected; }
    void setSelected(bool on) { m_selected = on; }

private:
    void renumber(int from);

    TreeDataNode *m_parent = nullptr;
    QList<TreeDataNode *> m_children;
    QHash<UINT64, TreeDataNode *> m_byId;
    QVariant m_text;
    Edo *m_element = nullptr;
    UINT64 m_id = 0;
    int m_kind = Root;
    int m_order = 0;
    int m_row = 0;
    bool m_populated = true;
    bool m_selected = false;
};
