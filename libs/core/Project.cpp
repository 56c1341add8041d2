/*
 * Opens the project database, refreshes its files through the platform service and hands out
 * tables. OpenProject either sets m_pDbManager or throws, so the table getters can open on demand
 * and then use the pointer unchecked. updateProject lets go of the database, waits for the
 * platform and opens the files again. What an update changed stays in m_changedDelta, from which
 * needResetModel decides whether the model must be reset.
 */
#include "Project.h"

#include "Global.h"
#include "PlatformEventNexus.h"
#include "ZYVException.h"

#include <CentralSvcEventFactory.h>
#include <KRVCommon.h>
#include <QDir>
#include <QFileInfo>
#include <QVTRecord.h>

Project *Project::s_pSelf = nullptr;

namespace {

const char kOpenFailed[] = "打开项目失败！";

const char *const kResetTables[] = {"segment_line", "segment", "site_file", "site", "model_file_revision",
                                    "segment_custom_filter", "segment_system", "segment_element_type_sub_class",
                                    "segment_floor", "segment_element", "material_plan_detail", "material"};

// The folder may be deleted: absolute, no "..", no link, and strictly inside
// the workspace folder.
bool deletableProjectFolder(const QString &projectDir, const QString &workspaceDir)
{
    if (projectDir.trimmed().isEmpty() || workspaceDir.trimmed().isEmpty())
        return false;
    const QString target = QDir::fromNativeSeparators(projectDir);
    const QString workspace = QDir::fromNativeSeparators(workspaceDir);
    if (QDir::isRelativePath(target) || QDir::isRelativePath(workspace))
        return false;
    // Tested on the raw path, because cleanPath would fold "/ws/a/../b" into "/ws/b" and hide the
    // step up.
    if (target.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    const QString cleaned = QDir::cleanPath(target);
    const QFileInfo info(cleaned);
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString canonicalTarget = info.canonicalFilePath();
    const QString canonicalWorkspace = QFileInfo(QDir::cleanPath(workspace)).canonicalFilePath();
    // canonicalFilePath resolves links in every part of the path and is empty for a missing one,
    // so the comparison also refuses a folder reached through a linked parent.
    if (canonicalTarget.isEmpty() || canonicalWorkspace.isEmpty() || canonicalTarget != cleaned)
        return false;
    // The closing slash keeps sibling folders out: with workspace "/ws" the prefix is "/ws/", so
    // "/ws/p1" passes while "/ws2/p1" and "/ws" itself fail.
    const QString prefix = canonicalWorkspace.endsWith(QLatin1Char('/')) ? canonicalWorkspace
                                                                         : canonicalWorkspace + QLatin1Char('/');
    return canonicalTarget.startsWith(prefix) && canonicalTarget.size() > prefix.size();
}

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

} // namespace

Project::Project() = default;

Project::~Project()
{
    // Closed explicitly because callers of GetDatabaseManager may still share the manager, and the
    // reset alone would then leave the connection open.
    if (m_pDbManager) {
        if (XSQLite::XSqlDatabase *db = m_pDbManager->SqliteProjectData())
            db->Close();
    }
    m_pDbManager.reset();
}

Project *Project::instance()
{
    return s_pSelf;
}

void Project::destory()
{
    delete s_pSelf;
    s_pSelf = nullptr;
}

bool Project::open(ProgressCallback callback)
{
    m_bOpened = false;
    const QString filesDir = Singleton<Global>::instance()->projectFilesDir;
    if (!filesDir.isEmpty() && directoryExists(filesDir)) {
        m_bOpened = OpenProject(filesDir);
        // A database without a project row, or with id 0, counts as incomplete and is fetched
        // again. A local database that can't be opened at all throws instead.
        const QVTTable project = getQVTTable(QStringLiteral("project"));
        if (project.isNull() || project.recordCount() == 0
            || project.records(0).asUInt64(QStringLiteral("id")) == 0)
            m_bOpened = Project::updateProject(callback);
    } else {
        // The qualified name calls this class's version even if a derived class overrides
        // updateProject.
        m_bOpened = Project::updateProject(callback);
    }
    return m_bOpened;
}

bool Project::save()
{
    return false;
}

bool Project::clear()
{
    const Global *g = Singleton<Global>::instance();
    if (!deletableProjectFolder(g->projectDir, g->workspaceDir))
        return false;
    return deleteTree(QDir::cleanPath(QDir::fromNativeSeparators(g->projectDir)));
}

bool Project::close()
{
    m_pDbManager.reset();
    m_changedDelta.clear();
    return true;
}

bool Project::updateProject(ProgressCallback callback)
{
    m_strErrorMsg.clear();
    m_changedDelta.clear();
    // Released before the request, so this object doesn't hold the database while the platform
    // works on its files.
    m_pDbManager.reset();

    const Global *g = Singleton<Global>::instance();
    std::unique_ptr<ICentralServiceFileProcessEvent, void (*)(ICentralServiceFileProcessEvent *)> request(
        ZYVCentralSvcEventFactory::CreateCentralServiceFileProcessEvent(),
        [](ICentralServiceFileProcessEvent *e) { e->Release(); });
    CentralServiceFileProcessParam &param = request->Param();
    param.projectId = g->projectId;
    param.projectName = wide(g->projectName);
    param.filesDir = wide(g->projectFilesDir);
    param.account = wide(g->account);
    param.userId = wide(g->userID);
    param.displayName = wide(g->displayName);
    param.token = wide(g->token);
    param.tenantId = wide(g->tenantID);
    param.productCode = wide(g->productCode);
    request->SetSwitch(true);

    PlatformEventNexus *nexus = PlatformEventNexus::instance();
    if (nexus->PostEventAndWait(request.get(), callback)) {
        // On a first fetch there is no earlier state to compare with, so the delta is dropped; it
        // is kept only if the project was already open.
        if (!m_bOpened)
            m_changedDelta.clear();
        return OpenProject(g->projectFilesDir);
    }
    // Stored before reopening, since OpenProject can throw. The reopening leaves the tables usable
    // after a failed update, though the result is still false.
    m_strErrorMsg = nexus->GetErrorMsg();
    OpenProject(g->projectFilesDir);
    return false;
}

QVTTable Project::getQVTTable(const QString &name)
{
    if (!m_pDbManager)
        OpenProject(QString());
    return m_pDbManager->ProjectModel().findTable(QStringLiteral("DB"), name);
}

XSQLite::XSqlTable Project::getSQLTable(const QString &name)
{
    if (!m_pDbManager)
        OpenProject(QString());
    XSQLite::XSqlDatabase *db = m_pDbManager->SqliteProjectData();
    if (!db)
        throw ZYVException(kOpenFailed, 0);
    return XSQLite::XSqlTable(db, name.toUtf8().toStdString(), false);
}

bool Project::OpenProject(const QString &)
{
    try {
        m_pDbManager = DatabaseManager::OpenProject(Singleton<Global>::instance()->projectFilesDir);
    } catch (...) {
        // Any failure ends as the same ZYVException with the pointer null, so a later table
        // request tries again.
        m_pDbManager.reset();
        throw ZYVException(kOpenFailed, 0);
    }
    if (!m_pDbManager)
        throw ZYVException(kOpenFailed, 0);
    return true;
}

QString Project::workspaceId()
{
    const QVTTable project = getQVTTable(QStringLiteral("project"));
    if (project.isNull() || project.recordCount() == 0)
        return QString();
    return project.records(0).asString(QStringLiteral("workspace_id"));
}

std::shared_ptr<DatabaseManager> Project::GetDatabaseManager() const
{
    return m_pDbManager;
}

QString Project::GetErrorMsg() const
{
    return m_strErrorMsg;
}

TableDeltaInfo &Project::getChangedDelta()
{
    return m_changedDelta;
}

bool Project::needResetModel() const
{
    if (m_changedDelta.isEmpty())
        return false;
    for (const char *name : kResetTables) {
        if (m_changedDelta.contains(QLatin1String(name)))
            return true;
    }
    return false;
}
