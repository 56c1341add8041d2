/*
 * Routes each save-path question to the installed provider, or to Qt's own file dialog when none
 * is set.
 */
#include "Sim4DSavePaths.h"

#include <QFileDialog>

namespace Sim4DSavePaths {

namespace {
// Created on first use, so setProvider works even during static initialisation.
Provider &provider()
{
    static Provider p;
    return p;
}
} // namespace

QString askSavePath(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (provider())
        return provider()(parent, caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void setProvider(Provider p)
{
    provider() = std::move(p);
}

} // namespace Sim4DSavePaths
