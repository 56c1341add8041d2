/*
 * A tool button that opens its own menu at once and keeps its actions in groups looked up by id.
 * Every action added passes through appendToMenu(), which also connects it to the slot that can
 * mirror the checked action's text on the button. Id 0 means no group.
 */
#include "InstantPopupButton.h"

#include <QActionGroup>
#include <QMenu>

InstantPopupButton::InstantPopupButton(QWidget *parent)
    : QToolButton(parent)
{
    m_menu = new QMenu(this);
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
}

QActionGroup *InstantPopupButton::groupFor(int groupId)
{
    // The reference points into the map: an unknown id inserts a null entry, and the new group is
    // stored through it.
    QActionGroup *&group = m_groups[groupId];
    if (!group)
        group = new QActionGroup(this);
    return group;
}

void InstantPopupButton::appendToMenu(QAction *action)
{
    m_menu->addAction(action);
    connect(action, &QAction::toggled, this, &InstantPopupButton::SlotActionToggled);
}

QAction *InstantPopupButton::addTextAction(const QString &text, bool checkable, int groupId)
{
    QObject *parent = groupId != 0 ? static_cast<QObject *>(groupFor(groupId)) : this;
    // An action constructed with a QActionGroup as parent joins that group by itself, so no
    // addAction() on the group is needed.
    auto *action = new QAction(text, parent);
    action->setCheckable(checkable);
    appendToMenu(action);
    return action;
}

void InstantPopupButton::addAction(QAction *action, int groupId)
{
    if (groupId != 0)
        groupFor(groupId)->addAction(action);
    appendToMenu(action);
}

QAction *InstantPopupButton::addSection(const QIcon &icon, const QString &text)
{
    return m_menu->addSection(icon, text);
}

QAction *InstantPopupButton::addSection(const QString &text)
{
    return m_menu->addSection(text);
}

QAction *InstantPopupButton::addSeparator()
{
    return m_menu->addSeparator();
}

void InstantPopupButton::clearActions()
{
    m_groups.clear();
    // Actions owned elsewhere outlive the menu's clear(), and would go on changing the button's
    // text if they stayed connected.
    for (QAction *action : m_menu->actions())
        disconnect(action, &QAction::toggled, this, &InstantPopupButton::SlotActionToggled);
    m_menu->clear();
    if (m_showCheckedText)
        setText(QString());
}

QActionGroup *InstantPopupButton::actionGroup(int groupId) const
{
    return m_groups.value(groupId, nullptr);
}

// Looks through the groups in ascending id order; a checked action added with id 0 is not found.
QAction *InstantPopupButton::checkedAction() const
{
    for (QActionGroup *group : m_groups) {
        if (QAction *checked = group->checkedAction())
            return checked;
    }
    return nullptr;
}

QList<QAction *> InstantPopupButton::menuActions() const
{
    return m_menu->actions();
}

void InstantPopupButton::SlotActionToggled(bool bChecked)
{
    if (!m_showCheckedText)
        return;
    // sender() is set only during a signal, so calling the slot directly finds no action and
    // blanks the text.
    auto *action = qobject_cast<QAction *>(sender());
    setText(action && bChecked ? action->text() : QString());
}
