/*
 * Builds a small form for an account and a display name and hands both back without surrounding
 * blanks. The OK button follows the account field, so a blank account cannot be confirmed with it,
 * while the display name may stay empty. The getters read the fields live, so they still give the
 * entered texts after the dialog has closed, as long as the object exists.
 */
#include "LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(const QString &account, const QString &displayName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto *form = new QFormLayout(this);
    m_account = new QLineEdit(account, this);
    m_account->setObjectName(QStringLiteral("m_account"));
    m_account->setMaxLength(128);
    m_displayName = new QLineEdit(displayName, this);
    m_displayName->setObjectName(QStringLiteral("m_displayName"));
    m_displayName->setMaxLength(128);
    form->addRow(QStringLiteral("账号"), m_account);
    form->addRow(QStringLiteral("显示名称"), m_displayName);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_account, &QLineEdit::textChanged, this, &LoginDialog::updateOk);
    // The signal was connected after the field got its initial text, so the button's first state
    // has to be set by hand.
    updateOk();
    // One size: window managers draw a resize handle under a dialog that
    // can be resized, an empty strip below the buttons.
    setFixedSize(qMax(360, sizeHint().width()), sizeHint().height());
}

QString LoginDialog::account() const
{
    return m_account->text().trimmed();
}

QString LoginDialog::displayName() const
{
    return m_displayName->text().trimmed();
}

void LoginDialog::updateOk()
{
    m_ok->setEnabled(!account().isEmpty());
}
