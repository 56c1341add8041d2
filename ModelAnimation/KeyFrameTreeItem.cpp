/*
 * Builds tree cells that keep their row kind as item data and report it as their item type, with
 * drops switched off in every constructor, copying included.
 */
#include "KeyFrameTreeItem.h"

KeyFrameTreeItem::KeyFrameTreeItem(int kind)
{
    setData(kind, KindRole);
    setDropEnabled(false);
}

KeyFrameTreeItem::KeyFrameTreeItem(const QString &text, int kind)
    : QStandardItem(text)
{
    setData(kind, KindRole);
    setDropEnabled(false);
}

KeyFrameTreeItem::KeyFrameTreeItem(const KeyFrameTreeItem &other)
    : QStandardItem(other)
{
    setDropEnabled(false);
}

QStandardItem *KeyFrameTreeItem::clone() const
{
    return new KeyFrameTreeItem(*this);
}

int KeyFrameTreeItem::type() const
{
    return data(KindRole).toInt();
}
