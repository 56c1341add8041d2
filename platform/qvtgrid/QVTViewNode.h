#pragma once
// One view of a data source and how its rows hang in the grid.
#include "QVTView.h"

#include <QString>

class QVTViewNode
{
public:
    QVTView view() const { return m_view; }
    int index() const { return m_index; }
    // View node whose rows are this node's masters, -1 for top rows.
    int masterIndex() const { return m_master; }

private:
    friend class QVTDataSource;
    QVTView m_view;
    int m_index = 0;
    int m_master = -1;
    int m_observer = 0;
};
