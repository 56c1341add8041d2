/*
 * Hides two actions inherited from the base window; they keep existing, merely invisible.
 */
#include "JKQDesignerMainWindowEx.h"

#include <QAction>

JKQDesignerMainWindowEx::JKQDesignerMainWindowEx(QWidget *parent) : JKQDesignerBaseWindow(parent) {}

void JKQDesignerMainWindowEx::hideUnnecessaryAction()
{
    m_openAction->setVisible(false);
    m_saveAsAction->setVisible(false);
}
