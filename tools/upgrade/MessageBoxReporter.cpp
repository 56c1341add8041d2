/*
 * Blocks the upgrade run until the user dismisses the message.
 */
#include "MessageBoxReporter.h"

#include <QMessageBox>

void MessageBoxReporter::information(const QString &title, const QString &text)
{
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}
