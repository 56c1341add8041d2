/*
 * Stacks the given widgets vertically without gaps and remembers them in the order added, ignoring
 * null ones.
 */
#include "PXMPopupMenu.h"

#include <QVBoxLayout>

PXMPopupMenu::PXMPopupMenu() : QWidget(nullptr)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void PXMPopupMenu::addItem(QWidget *item)
{
    if (!item)
        return;
    m_items.append(item);
    m_layout->addWidget(item);
}

void PXMPopupMenu::slotMenuItemChecked()
{
}
