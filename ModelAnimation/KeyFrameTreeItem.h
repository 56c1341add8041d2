#pragma once

#include <QStandardItem>

// One cell of the action tree. Every cell of a row carries the action id
// under IdRole and the row kind under KindRole; cells never accept drops
// themselves (group rows are switched on per drag).
class KeyFrameTreeItem : public QStandardItem
{
public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole = Qt::UserRole + 2 };
    enum Kind { GroupItem = 1000, ActionItem = 1001, CameraItem = 1002 };

    explicit KeyFrameTreeItem(int kind);
    KeyFrameTreeItem(const QString &text, int kind);
    KeyFrameTreeItem(const KeyFrameTreeItem &other);

    QStandardItem *clone() const override;
    int type() const override;
};
