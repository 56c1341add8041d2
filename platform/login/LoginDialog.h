#pragma once
// Asks for the account and the display name of an offline login.
#include <QDialog>

class QLineEdit;
class QPushButton;

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(const QString &account, const QString &displayName, QWidget *parent = nullptr);

    QString account() const;
    QString displayName() const;

private:
    void updateOk();

    QLineEdit *m_account;
    QLineEdit *m_displayName;
    QPushButton *m_ok;
};
