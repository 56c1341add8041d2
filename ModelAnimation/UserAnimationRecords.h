#pragma once
// The stored user animations of a project: records of "user_animation",
// type 0 for combined actions and type 1 for one-click animations. Both
// dialogs list, compare and save their own type through these helpers.
#include <QList>
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>

enum UserAnimationType { UserAnimationCombined = 0, UserAnimationOneClick = 1 };

// One entry of a dialog's list, as the dialog holds it.
struct UserAnimationItem
{
    quint64 id = 0;
    QString name;
    int orderNo = 0;
    QString storedText;
    // The record has a "user_animation_id": in enterprise mode it is not
    // removed.
    bool protectedRecord = false;
};

// The project's "user_animation" table (null without a project).
QVTTable userAnimationTable();

// The records of the type by ascending "order_no"; records sharing an
// order_no are all kept, the later one in the table first.
QList<QVTRecord> userAnimationRecords(const QVTTable &table, int type);
UserAnimationItem userAnimationItem(const QVTRecord &record);

// What a save writes: the items whose id names no listed record are
// added, listed records that differ from their item are changed, listed
// records no item names are removed; a protected record is never removed
// in enterprise mode.
struct UserAnimationSavePlan
{
    QList<UserAnimationItem> added;
    QList<QPair<QVTRecord, UserAnimationItem>> changed;
    QList<QVTRecord> removed;
    bool isEmpty() const { return added.isEmpty() && changed.isEmpty() && removed.isEmpty(); }
};

UserAnimationSavePlan planUserAnimationSave(const QList<QVTRecord> &listed, const QList<UserAnimationItem> &items,
                                            bool enterprise);
// Writes the plan into the table: added records together (with the item's
// id when keepItemIds, else the one the table gives), removed ones in one
// batch, changed ones field by field.
void applyUserAnimationSave(QVTTable table, int type, const UserAnimationSavePlan &plan, bool keepItemIds);
