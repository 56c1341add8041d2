/*
 * Sends each craft-report failure text to the installed hook or, while that is empty, to a message
 * box without a parent window; setting an empty hook brings the boxes back.
 */
#include "CraftReportMessages.h"

#include <QMessageBox>

namespace CraftReportMessages {

namespace {

Hook &hook()
{
    static Hook h;
    return h;
}

} // namespace

void setHook(Hook h)
{
    hook() = std::move(h);
}

void creationFailed(const QString &text)
{
    if (hook())
        hook()(QStringLiteral("Error"), text);
    else
        QMessageBox::about(nullptr, QStringLiteral("Error"), text);
}

void refreshFailed(const QString &text)
{
    if (hook())
        hook()(QStringLiteral("info"), text);
    else
        QMessageBox::information(nullptr, QStringLiteral("info"), text, QMessageBox::Ok);
}

} // namespace CraftReportMessages
