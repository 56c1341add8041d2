#pragma once
// The list of stored user animations as both dialogs show it: one editable
// item per record carrying its id and stored text.
#include "UserAnimationRecords.h"

#include <Qt>

class QListWidget;
class QListWidgetItem;

enum UserAnimationItemRole {
    UserAnimationIdRole = Qt::UserRole + 1,
    UserAnimationStoredTextRole = Qt::UserRole + 5,
    // The stored text could not be read: it is kept until the user edits.
    UserAnimationUnreadableRole = Qt::UserRole + 9,
};

// Appends an editable item with the entry's name, id and stored text.
QListWidgetItem *appendUserAnimationItem(QListWidget *list, const UserAnimationItem &entry);
// Appends a new item, makes it current and opens its name for editing.
QListWidgetItem *appendNewUserAnimationItem(QListWidget *list, const QString &name, quint64 id);
// Deletes the current item without leaving it first (its edits go with it);
// false when there is none.
bool removeCurrentUserAnimationItem(QListWidget *list);
void editCurrentUserAnimationItem(QListWidget *list);
