#include "Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

template <class T>
T *Singleton<T>::m_psInstance = nullptr;

template class Singleton<Global>;

std::shared_ptr<ZYVProgressBar> Global::s_pProgressBar;

namespace {

// The launcher's settings (the registry key of the Windows launcher).
const char kLauncherOrganization[] = "Korvan";
const char kLauncherApplication[] = "ORVENDI_Lanucher";

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QMutex &tokenLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

Global::Global() = default;

Global::~Global() = default;

QString Global::accessToken() const
{
    QMutexLocker locker(&tokenLock());
    return token;
}

void Global::setAccessToken(const QString &value)
{
    QMutexLocker locker(&tokenLock());
    token = value;
}

bool Global::initParams(const QCoreApplication &app)
{
    return initParams(app.arguments(), QCoreApplication::applicationDirPath());
}

bool Global::initParams(const QStringList &arguments, const QString &programDir)
{
    QHash<QString, QString> params;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0)
            params.insert(arg.mid(2), arg);
        else
            params.insert(eq < 2 ? QString() : arg.mid(2, eq - 2), arg.mid(eq + 1));
    }

    account = params.value(QStringLiteral("account"));
    // A password on the command line is readable by other local users; it
    // is not kept.
    pwd.clear();
    userID = params.value(QStringLiteral("userID"));
    displayName = params.value(QStringLiteral("displayName"));
    token = params.value(QStringLiteral("token"));
    tenantID = params.value(QStringLiteral("tenantID"));
    productCode = params.value(QStringLiteral("productCode"));
    projectService = params.value(QStringLiteral("projectService"));
    collaborationService = params.value(QStringLiteral("collaborationService"));
    lumOraApiService = params.value(QStringLiteral("lumOraApiService"));
    lumOraFileService = params.value(QStringLiteral("lumOraFileService"));
    cloudDomain = params.value(QStringLiteral("cloudDomain"));
    userToken = params.value(QStringLiteral("userToken"));
    token.prepend(QStringLiteral("Bearer "));

    if (userID.isEmpty())
        return false;

    const QString program = QDir::fromNativeSeparators(programDir);
    appDir = withSlash(program);
    const QString parentPath = QFileInfo(QDir::cleanPath(QDir(program).absolutePath())).absolutePath();
    dataDir = withSlash(parentPath) + QStringLiteral("Data/");
    QSettings launcher(QSettings::NativeFormat, QSettings::UserScope,
                       QLatin1String(kLauncherOrganization), QLatin1String(kLauncherApplication));
    const QString workspace = launcher.value(QStringLiteral("WorkSpace"), parentPath).toString();
    workspaceDir = withSlash(QDir::fromNativeSeparators(workspace));
    return true;
}
