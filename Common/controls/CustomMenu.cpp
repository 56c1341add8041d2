/*
 * Reports left and right releases by signal and withholds them from QMenu, so the menu stays open;
 * the action is null between entries.
 */
#include "CustomMenu.h"

#include <QMouseEvent>

CustomMenu::CustomMenu(QWidget *parent)
    : QMenu(parent)
{
}

CustomMenu::~CustomMenu() = default;

void CustomMenu::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        emit sigMouseRelease(actionAt(e->pos()));
        return;
    }
    QMenu::mouseReleaseEvent(e);
}
