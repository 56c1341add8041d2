#pragma once
// One row of a grid: a record of one view node, placed under its parent
// row (master row or tree parent). Owned by its data source; valid until
// the data source's next reset.
#include "QVTRecord.h"

#include <vector>

class QVTViewNode;

class QVTCustomRowNode
{
public:
    QVTRecord record() const { return m_record; }
    QVTViewNode *viewNode() const { return m_viewNode; }
    int viewIndex() const { return m_viewIndex; }
    QVTCustomRowNode *parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    QVTCustomRowNode *child(int index) const
    {
        return index >= 0 && index < childCount() ? m_children[size_t(index)] : nullptr;
    }
    const std::vector<QVTCustomRowNode *> &children() const { return m_children; }
    bool isLeaf() const { return m_children.empty(); }
    // Position among its siblings (0-based); shown as "@RowNo" + 1.
    int rowNo() const { return m_row; }
    int row() const { return m_row; }
    // Depth in the grid, top rows 0.
    int level() const { return m_level; }

private:
    friend class QVTDataSource;
    QVTRecord m_record;
    QVTViewNode *m_viewNode = nullptr;
    QVTCustomRowNode *m_parent = nullptr;
    std::vector<QVTCustomRowNode *> m_children;
    int m_viewIndex = 0;
    int m_row = 0;
    int m_level = 0;
};
