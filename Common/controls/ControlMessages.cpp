/*
 * Shows a blocking information box, then lets pending events such as repaints run before
 * returning.
 */
#include "ControlMessages.h"

#include <QApplication>
#include <QMessageBox>

void showInformation(const QString &text, QWidget *parent)
{
    QWidget *over = parent ? parent : QApplication::activeWindow();
    QMessageBox::information(over, QStringLiteral("提示"), text, QMessageBox::Ok);
    QApplication::processEvents();
}
