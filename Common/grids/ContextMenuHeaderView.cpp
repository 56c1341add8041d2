/*
 * Rebuilds a checkable column menu from the model at each right-click and turns a click on an
 * entry into hiding or showing that section.
 */
#include "ContextMenuHeaderView.h"

#include "CustomMenu.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>

QRect headerWidgetRectFrom(QRect rect)
{
    if (rect.height() == 0)
        rect.setHeight(32);
    // moveLeft keeps the width, so the shrink below is separate: x 100, width 80 becomes x 110,
    // width 75.
    rect.moveLeft(rect.x() + 10);
    if (rect.width() > 5)
        rect.setWidth(rect.width() - 5);
    return rect;
}

ContextMenuHeaderView::ContextMenuHeaderView(Qt::Orientation orientation, QWidget *parent)
    : KorvanMultiHeaderView(orientation, parent)
{
}

ContextMenuHeaderView::~ContextMenuHeaderView() = default;

QRect ContextMenuHeaderView::headerWidgetRect(int section) const
{
    return headerWidgetRectFrom(SectionRect(section));
}

void ContextMenuHeaderView::leaveEvent(QEvent *e)
{
    KorvanMultiHeaderView::leaveEvent(e);
    setCursor(Qt::ArrowCursor);
}

void ContextMenuHeaderView::contextMenuEvent(QContextMenuEvent *e)
{
    const int count = model() ? model()->columnCount() : 0;
    m_actions.clear();
    // The old actions are children of this menu and die with it, which is why the list is emptied
    // first.
    delete m_menu;
    m_menu = new CustomMenu(this);
    connect(m_menu, &CustomMenu::sigMouseRelease, this, &ContextMenuHeaderView::slotSetSectionHidden);
    for (int column = 0; column < count; ++column) {
        auto *action = new QAction(
            model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), m_menu);
        action->setData(column);
        action->setCheckable(true);
        action->setChecked(!isSectionHidden(column));
        m_menu->addAction(action);
        m_actions.append(action);
    }
    m_menu->exec(e->globalPos());
}

void ContextMenuHeaderView::slotSetSectionHidden(QAction *action)
{
    if (!action || !action->isEnabled())
        return;
    const int column = action->data().toInt();
    // The check mark still shows the state before the click: checked means visible, so the section
    // gets hidden. Reading the header back then sets the new mark.
    setSectionHidden(column, action->isChecked());
    action->setChecked(!isSectionHidden(column));
}
