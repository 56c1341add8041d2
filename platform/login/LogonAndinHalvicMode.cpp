/*
 * Keeps one process-wide login object that signs an account in locally. Initialize creates it,
 * GetInstance lends it out and UnInitialize destroys it, so a borrowed pointer must not be used
 * after UnInitialize or a second Initialize. Both login calls take the same path: an unattended
 * answer from the environment or login.ini comes first, and the dialog appears only when there is
 * none. Success fills a record that stays until logout clears it or another login replaces it.
 */
#include "LogonAndinHalvicMode.h"
#include "LoginDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>

#include <memory>

namespace {

// Namespace of the account-derived user ids.
const QUuid kUserIdSpace(QStringLiteral("{6b1d2c57-0f3e-4a8e-9d42-5c1f0b7a9e31}"));

// active means that a source has answered and no dialog may appear; refuse then makes the login
// fail.
struct Unattended {
    bool active = false;
    bool refuse = false;
    QString account;
    QString displayName;
};

Unattended unattendedAnswer()
{
    Unattended answer;
    const QString env = qEnvironmentVariable("QUILLON_LOGIN");
    if (!env.isEmpty()) {
        answer.active = true;
        if (env == QLatin1String("refuse")) {
            answer.refuse = true;
            return answer;
        }
        // Only the first colon separates: "u1:Team: A" gives account "u1" and name "Team: A", and
        // "u1" alone gives an empty name.
        const int colon = env.indexOf(QLatin1Char(':'));
        answer.account = (colon < 0 ? env : env.left(colon)).trimmed();
        answer.displayName = colon < 0 ? QString() : env.mid(colon + 1).trimmed();
        // An answer without an account, such as ":Team", counts as a refusal and does not fall
        // back to the dialog.
        answer.refuse = answer.account.isEmpty();
        return answer;
    }
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("login.ini"));
    if (!QFileInfo::exists(file))
        return answer;
    QSettings settings(file, QSettings::IniFormat);
    answer.active = true;
    answer.account = settings.value(QStringLiteral("Login/Account")).toString().trimmed();
    answer.displayName = settings.value(QStringLiteral("Login/DisplayName")).toString().trimmed();
    answer.refuse = settings.value(QStringLiteral("Login/Mode")).toString() == QLatin1String("refuse") ||
                    answer.account.isEmpty();
    return answer;
}

class OfflineLogin : public ILogonAndinHalvicMode
{
public:
    explicit OfflineLogin(const QString &productCode) : m_productCode(productCode) {}

    bool firstLogin() override { return login(nullptr); }
    bool showLoginDialog(QWidget *parent) override { return login(parent); }
    void logout() override { m_record.clear(); }
    LoginRecord loginInfo() const override
    {
        return m_record.isEmpty() ? LoginRecord{QString(), QString(), QString(), QString(), QString()} : m_record;
    }

private:
    bool login(QWidget *parent)
    {
        QString account;
        QString displayName;
        const Unattended unattended = unattendedAnswer();
        if (unattended.active) {
            // A refused or cancelled login returns before m_record is touched, so an earlier
            // record stays in place.
            if (unattended.refuse)
                return false;
            account = unattended.account;
            displayName = unattended.displayName;
        } else {
            QSettings last;
            LoginDialog dialog(last.value(QStringLiteral("Login/LastAccount")).toString(),
                               last.value(QStringLiteral("Login/LastDisplayName")).toString(), parent);
            if (dialog.exec() != QDialog::Accepted || dialog.account().isEmpty())
                return false;
            account = dialog.account();
            displayName = dialog.displayName();
        }
        const QString when = QDateTime::currentDateTime().toString(Qt::ISODate);
        m_record = LoginRecord{displayName, LogonAndinHalvicModeSpace::userIdForAccount(account), account, when,
                               m_productCode};
        // Unattended answers are not remembered, so an automated run leaves the account offered by
        // the next dialog unchanged.
        if (!unattended.active) {
            QSettings last;
            last.setValue(QStringLiteral("Login/LastAccount"), account);
            last.setValue(QStringLiteral("Login/LastDisplayName"), displayName);
            last.setValue(QStringLiteral("Login/LastTime"), when);
        }
        return true;
    }

    QString m_productCode;
    LoginRecord m_record;
};

std::unique_ptr<OfflineLogin> &instanceSlot()
{
    static std::unique_ptr<OfflineLogin> slot;
    return slot;
}

} // namespace

namespace LogonAndinHalvicModeSpace {

bool Initialize(int productId, const QString &productCode, const QString &version, bool personalEdition,
                bool remoteDebugging)
{
    Q_UNUSED(productId)
    Q_UNUSED(version)
    Q_UNUSED(personalEdition)
    Q_UNUSED(remoteDebugging)
    instanceSlot() = std::make_unique<OfflineLogin>(productCode);
    return true;
}

ILogonAndinHalvicMode *GetInstance()
{
    return instanceSlot().get();
}

void UnInitialize()
{
    instanceSlot().reset();
}

QString userIdForAccount(const QString &account)
{
    // " User1 " and "user1" become the same key and so share one id.
    const QString key = account.trimmed().toLower();
    if (key.isEmpty())
        return QString();
    // A version 5 UUID is a hash of namespace and name, so no table of ids is needed. Changing
    // kUserIdSpace or the normalisation above would give existing accounts new ids.
    return QUuid::createUuidV5(kUserIdSpace, key).toString(QUuid::WithoutBraces);
}

} // namespace LogonAndinHalvicModeSpace
