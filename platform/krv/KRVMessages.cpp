/*
 * Opens modal boxes for notices, errors and questions. Notices and errors go to the function kept
 * in promptHook() when one is set, with errors passed as warnings; confirmDlg does not consult it
 * and opens its box regardless.
 */
#include "KRVMessages.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

// A static inside a function exists from its first use, so a hook can be set even during static
// initialisation.
PromptHook &promptHook()
{
    static PromptHook hook;
    return hook;
}

QString messageCaption()
{
    return QCoreApplication::translate("KRVCommon", "提示");
}

} // namespace

void setPromptHook(PromptHook hook)
{
    promptHook() = std::move(hook);
}

void showPrompt(const QString &text, bool warning, QWidget *parent)
{
    if (promptHook()) {
        promptHook()(text, warning, parent);
        return;
    }
    if (warning)
        QMessageBox::warning(parent, messageCaption(), text);
    else
        QMessageBox::information(parent, messageCaption(), text);
}

void showError(const QString &text, QWidget *parent)
{
    if (promptHook()) {
        promptHook()(text, true, parent);
        return;
    }
    QMessageBox::critical(parent, QCoreApplication::translate("KRVCommon", "错误"), text);
}

int confirmDlg(const QString &text, bool withCancel, QWidget *parent)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    const int answer = QMessageBox::question(parent, messageCaption(), text, buttons, QMessageBox::Yes);
    // Yes is turned into 1 instead of its Qt value, while No and Cancel keep theirs; compare the
    // result accordingly.
    if (answer == QMessageBox::Yes)
        return 1;
    return answer == QMessageBox::Cancel ? int(QMessageBox::Cancel) : int(QMessageBox::No);
}
