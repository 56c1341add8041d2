#pragma once
// Check tree of the element types found on floors, flow segments or sites,
// grouped by specialty and parent type; reports the checked types.
#include "TreeWidget.h"

class ElementTypeTreeWidget : public TreeWidget
{
    Q_OBJECT
public:
    explicit ElementTypeTreeWidget(QWidget *parent = nullptr);

signals:
    void sigCheckedIds(const QSet<UINT64> &masterIds, const QSet<UINT64> &elementTypeIds);

public slots:
    void slotBuildElemTree(const QSet<UINT64> &masterIds);
};
