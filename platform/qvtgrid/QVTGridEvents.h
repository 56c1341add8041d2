#pragma once
// Callbacks a data source asks while its grid shows and edits cells. The
// data source never owns them; their owner removes them before deleting.
#include "QVTField.h"
#include "QVTRecord.h"

#include <QVariant>
#include <algorithm>
#include <vector>

class QVTCustomRowNode;

// Asked per cell and role (Qt::ToolTipRole 3, BackgroundRole 8,
// ForegroundRole 9, ...); value holds the grid's own answer and may be
// replaced. field is null for columns without an edit field.
class QVTQueryCellAttributeEvent
{
public:
    virtual ~QVTQueryCellAttributeEvent() = default;
    virtual void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                                      int role, QVariant &value) = 0;
};

// Asked for a cell's shown value (Qt::DisplayRole or Qt::DecorationRole);
// may replace it, e.g. with an icon or a colour.
class QVTQueryCellValueEvent
{
public:
    virtual ~QVTQueryCellValueEvent() = default;
    virtual void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                                  int role, QVariant &value) = 0;
};

// Asked when an editor hands back its value, before it is stored; may
// convert the value (a colour into an integer, ...).
class QVTQueryEditHideEvent
{
public:
    virtual ~QVTQueryEditHideEvent() = default;
    virtual void onQueryEditHide(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                                 QVariant &value) = 0;
};

template <class T>
class QVTGridEventList
{
public:
    void append(T *event)
    {
        if (event && !contains(event))
            m_items.push_back(event);
    }
    void add(T *event) { append(event); }
    void remove(T *event) { m_items.erase(std::remove(m_items.begin(), m_items.end(), event), m_items.end()); }
    bool contains(T *event) const { return std::find(m_items.begin(), m_items.end(), event) != m_items.end(); }
    int count() const { return int(m_items.size()); }
    T *items(int index) const { return m_items[size_t(index)]; }
    bool isEmpty() const { return m_items.empty(); }
    typename std::vector<T *>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T *>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T *> m_items;
};

using QVTQueryCellAttributeEventList = QVTGridEventList<QVTQueryCellAttributeEvent>;
using QVTQueryCellValueEventList = QVTGridEventList<QVTQueryCellValueEvent>;
using QVTQueryEditHideEventList = QVTGridEventList<QVTQueryEditHideEvent>;
