/*
 * Adds, removes and opens items of a user animation list, keeping each record's id and stored text
 * in item data roles.
 */
#include "UserAnimationList.h"

#include <QListWidget>

QListWidgetItem *appendUserAnimationItem(QListWidget *list, const UserAnimationItem &entry)
{
    auto *item = new QListWidgetItem(entry.name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(UserAnimationIdRole, entry.id);
    item->setData(UserAnimationStoredTextRole, entry.storedText);
    list->addItem(item);
    return item;
}

QListWidgetItem *appendNewUserAnimationItem(QListWidget *list, const QString &name, quint64 id)
{
    UserAnimationItem entry;
    entry.id = id;
    entry.name = name;
    QListWidgetItem *item = appendUserAnimationItem(list, entry);
    // Made current before editing, because the edit helper works on the list's current item.
    list->setCurrentItem(item);
    editCurrentUserAnimationItem(list);
    return item;
}

bool removeCurrentUserAnimationItem(QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    if (!item)
        return false;
    // No currentItemChanged goes out for the removal, so the caller has to update what depends on
    // the current item itself.
    const QSignalBlocker block(list);
    delete list->takeItem(list->row(item));
    return true;
}

void editCurrentUserAnimationItem(QListWidget *list)
{
    if (QListWidgetItem *item = list->currentItem()) {
        list->scrollToItem(item);
        list->editItem(item);
    }
}
