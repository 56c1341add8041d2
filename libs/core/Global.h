#pragma once
// The process-wide user context: installation folders, the current
// project, the signed-in user and the cloud service addresses.
#include "KernovaExport.h"
#include "Singleton.h"

#include <QString>
#include <QStringList>

#include <memory>

class QCoreApplication;
class ZYVProgressBar;
class Global;

extern template class KERNOVA_EXPORT Singleton<Global>;

class KERNOVA_EXPORT Global : public Singleton<Global>
{
public:
    Global();
    ~Global() override;

    // Fills the launcher fields from the process arguments ("--key=value").
    // True when a user id was given and the folders were derived.
    bool initParams(const QCoreApplication &app);
    // The same on an explicit argument list (the first entry is the program)
    // and program folder.
    bool initParams(const QStringList &arguments, const QString &programDir);

    QString appDir;
    QString dataDir;
    quint64 projectId = 0;
    QString workspaceDir;
    QString workspaceId;
    QString projectName;
    QString projectDir;
    QString projectCommonDir;
    QString projectFilesDir;
    QString projectAppDir;
    quint64 orgId = 0;
    QString appName;
    QString productServiceUrl;
    QString userID;
    QString displayName;
    // Read and written from the GUI thread; code that may run beside a
    // token refresh (worker threads) goes through accessToken().
    QString token;
    QString userToken;
    QString account;
    // Never filled: a password handed over on a command line is dropped.
    QString pwd;
    QString projectService;
    QString collaborationService;
    QString lumOraApiService;
    QString lumOraFileService;
    QString cloudDomain;
    QString tenantID;
    QString productCode;

    // The access token under a lock, for readers on other threads and for
    // the refresh that replaces it while they run.
    QString accessToken() const;
    void setAccessToken(const QString &value);

    // The shared progress window, filled by the application at start-up.
    static std::shared_ptr<ZYVProgressBar> s_pProgressBar;
};
