#pragma once
// Base of the process's one current project: opens the project database
// of the user context's project files folder on demand, hands out its
// tables, brings the files up to date through the platform service and
// keeps what the last update changed.
#include "DatabaseManager.h"
#include "KernovaExport.h"
#include "ProjectTypes.h"

#include <QString>
#include <QVTTable.h>
#include <XSqlTable.h>

#include <memory>

class KERNOVA_EXPORT Project
{
protected:
    virtual ~Project();

public:
    // Opens the local copy when it is complete, otherwise fetches it.
    virtual bool open(ProgressCallback callback);
    virtual bool save();
    // Deletes the project folder of the user context. Refuses (false) an
    // empty or relative folder, a link, and any folder that is not strictly
    // inside the user context's workspace folder.
    virtual bool clear();
    virtual bool close();
    virtual bool updateProject(ProgressCallback callback);
    // Both open the project database first; failure throws ZYVException
    // "打开项目失败！".
    virtual QVTTable getQVTTable(const QString &name);
    virtual XSQLite::XSqlTable getSQLTable(const QString &name);

    static Project *instance();
    static void destory();

    QString workspaceId();
    std::shared_ptr<DatabaseManager> GetDatabaseManager() const;
    QString GetErrorMsg() const;
    TableDeltaInfo &getChangedDelta();
    bool needResetModel() const;

    static Project *s_pSelf;

protected:
    Project();
    // Opens the database of the user context's project files folder; the
    // argument is not used. True or throws.
    bool OpenProject(const QString &folder);

    std::shared_ptr<DatabaseManager> m_pDbManager;
    bool m_bOpened = false;
    TableDeltaInfo m_changedDelta;
    QString m_strErrorMsg;
};
