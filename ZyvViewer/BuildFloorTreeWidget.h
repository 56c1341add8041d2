#pragma once
// The check tree of buildings with their floors, then site files with their
// sites, whose ticked leaves choose what the model viewer shows.
#include "TreeWidget.h"

class BuildFloorTreeWidget : public TreeWidget
{
    Q_OBJECT
public:
    explicit BuildFloorTreeWidget(QWidget *parent = nullptr);

    // Rebuilds the tree from the project's tables; ticked leaves that still
    // exist stay ticked.
    void refresh();
};
