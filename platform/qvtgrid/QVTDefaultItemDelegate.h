#pragma once
// Delegate of the table-engine grids: the edit style is asked per row node
// and data column (the grid column less the layout's fixed columns).
#include "KorvanDefaultItemDelegate.h"

class QVTCustomRowNode;

class QVTDefaultItemDelegate : public KorvanDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit QVTDefaultItemDelegate(QObject *parent = nullptr) : KorvanDefaultItemDelegate(parent) {}

    // Default: the layout's edit style of the cell (esNone when read-only).
    virtual int editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const;
    int editStyle(const QModelIndex &index) const override;

    static int fixedColumns(const QModelIndex &index);

protected:
    // The layout's style of the cell being asked, for the default answer.
    mutable int m_pending = esNone;
};
