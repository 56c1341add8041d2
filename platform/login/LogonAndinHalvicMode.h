#pragma once
// The login module. Accounts are signed in on this computer only: the user
// gives an account and a display name, the user id is derived from the
// account and stays the same for it, and the last login is remembered.
//
// Unattended runs: the environment variable QUILLON_LOGIN ("account" or
// "account:display name", or "refuse"), else a file "login.ini" in the
// program folder with [Login] Account, DisplayName and Mode ("auto" or
// "refuse"), answers every login without a dialog.
#include <QString>
#include <QStringList>

class QWidget;

// Display name, user id, account, login time (ISO), product code.
using LoginRecord = QStringList;

class ILogonAndinHalvicMode
{
public:
    virtual ~ILogonAndinHalvicMode() = default;
    // The login at start-up; false when the user did not sign in.
    virtual bool firstLogin() = 0;
    // A login over the given window (after a logout); false when cancelled.
    virtual bool showLoginDialog(QWidget *parent) = 0;
    virtual void logout() = 0;
    // The current record; five empty texts when nobody is signed in.
    virtual LoginRecord loginInfo() const = 0;
};

namespace LogonAndinHalvicModeSpace {

bool Initialize(int productId, const QString &productCode, const QString &version, bool personalEdition,
                bool remoteDebugging);
// Null before Initialize and after UnInitialize.
ILogonAndinHalvicMode *GetInstance();
void UnInitialize();

// The stable user id of an account (case and surrounding blanks ignored).
QString userIdForAccount(const QString &account);

} // namespace LogonAndinHalvicModeSpace
