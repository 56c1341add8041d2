/*
 * Keeps two sets of projects: local records, grouped by user and stored as JSON in the data
 * folder, and cloud projects fetched over HTTP and cached until ClearCache. ReadRecords replaces
 * the records in memory. AddRecord and DeleteRecord change them and rewrite the whole file, so
 * ReadRecords has to run first or the entries already in the file are lost. User, tenant and
 * service addresses come from the shared Global. File and connection failures are thrown as
 * ZYVException, while exceptions during cover downloads are only logged.
 */
#include "ProjectsHandler.h"

#include "Global.h"
#include "HttpRequest.h"
#include "LogMessage.h"
#include "ZYVException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

using Kernova::ProjectData;

namespace {

const char *const kDefaultFileName = "ProjRecords.json";

Global *context()
{
    return Singleton<Global>::instance();
}

// Open, parse, write and commit failures share this message, so callers cannot tell them apart by
// it.
[[noreturn]] void throwFileError()
{
    QString message = ProjectsHandler::tr("打开文件失败");
    throw ZYVException(message, 0);
}

// A 64-bit id stored as a decimal string or as a JSON number; 0 otherwise.
quint64 readId(const QJsonValue &value)
{
    if (value.isString()) {
        bool ok = false;
        const quint64 id = value.toString().trimmed().toULongLong(&ok);
        // Text that is not entirely a number, such as "12a", gives 0.
        return ok ? id : 0;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound is 2^64; converting a negative or larger double to quint64 would be undefined.
        // Fractions are cut off, so 7.9 becomes 7.
        if (number >= 0.0 && number < 18446744073709551616.0)
            return static_cast<quint64>(number);
    }
    return 0;
}

void ensureFolderFor(const QString &filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    // Creates missing parent folders as well. The result is not checked here; a folder that could
    // not be made shows up when the file is opened.
    QDir().mkpath(folder);
}

// Missing keys become empty strings or id 0, so an incomplete entry still loads. IsWebProject is
// not among the stored keys and keeps its default, false.
ProjectData recordFromJson(const QJsonObject &object)
{
    ProjectData data;
    data.ProjID = readId(object.value(QStringLiteral("ProjID")));
    data.UserID = object.value(QStringLiteral("UserID")).toString();
    data.TenantID = object.value(QStringLiteral("TenantID")).toString();
    data.ProjName = object.value(QStringLiteral("ProjName")).toString();
    data.Location = object.value(QStringLiteral("Location")).toString();
    data.WorkspaceID = object.value(QStringLiteral("WorkspaceID")).toString();
    data.ConstructType = object.value(QStringLiteral("ConstructType")).toString();
    data.ConstructPurpose = object.value(QStringLiteral("ConstructPurpose")).toString();
    data.ThumbnailFilePath = object.value(QStringLiteral("ThumbnailFilePath")).toString();
    data.yeskarOrgId = readId(object.value(QStringLiteral("yeskarOrgId")));
    return data;
}

QJsonObject recordToJson(const ProjectData &data)
{
    QJsonObject object;
    // Ids are written as text because readId takes numbers through a double, which is exact only
    // up to 2^53: 9007199254740993 would come back as 9007199254740992.
    object.insert(QStringLiteral("ProjID"), QString::number(data.ProjID));
    object.insert(QStringLiteral("UserID"), data.UserID);
    object.insert(QStringLiteral("TenantID"), data.TenantID);
    object.insert(QStringLiteral("ProjName"), data.ProjName);
    object.insert(QStringLiteral("Location"), data.Location);
    object.insert(QStringLiteral("WorkspaceID"), data.WorkspaceID);
    object.insert(QStringLiteral("ConstructType"), data.ConstructType);
    object.insert(QStringLiteral("ConstructPurpose"), data.ConstructPurpose);
    object.insert(QStringLiteral("ThumbnailFilePath"), data.ThumbnailFilePath);
    object.insert(QStringLiteral("yeskarOrgId"), QString::number(data.yeskarOrgId));
    return object;
}

ProjectData cloudProjectFromJson(const QJsonObject &object, const Global &global)
{
    ProjectData data;
    data.ProjID = readId(object.value(QStringLiteral("id")));
    // User and tenant are taken from the current session, not from the reply.
    data.UserID = global.userID;
    data.TenantID = global.tenantID;
    data.ProjName = object.value(QStringLiteral("name")).toString();
    data.Location = object.value(QStringLiteral("location")).toString();
    data.WorkspaceID = object.value(QStringLiteral("workspaceId")).toString();
    data.ConstructType = object.value(QStringLiteral("constructType")).toString();
    data.ConstructPurpose = object.value(QStringLiteral("constructPurpose")).toString();
    // A placeholder until DownloadCovers sets a picture of the project's own.
    data.ThumbnailFilePath = global.dataDir + QStringLiteral("Images/defaultThumbnail.png");
    data.yeskarOrgId = readId(object.value(QStringLiteral("yeskarOrgId")));
    return data;
}

int replyCode(const QJsonObject &reply)
{
    const QJsonValue code = reply.value(QStringLiteral("code"));
    // A missing or non-numeric code counts as 0, which the callers treat as success.
    return code.isDouble() ? code.toInt() : 0;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

ProjectsHandler::ProjectsHandler()
    : m_jsonDoc(new QJsonDocument), m_jsonFileName(QString::fromLatin1(kDefaultFileName))
{
}

ProjectsHandler::~ProjectsHandler() = default;

void ProjectsHandler::SetJsonFileName(const QString &name)
{
    m_jsonFileName = name;
}

void ProjectsHandler::SetProjectsUrl(const QString &url)
{
    m_projectsUrl = url;
}

QString ProjectsHandler::JsonFileName() const
{
    return m_jsonFileName.isEmpty() ? QString::fromLatin1(kDefaultFileName) : m_jsonFileName;
}

QString ProjectsHandler::RecordsFilePath() const
{
    // The parts are simply joined, so dataDir must end with a separator.
    return context()->dataDir + JsonFileName();
}

QString ProjectsHandler::ProjectsUrl()
{
    // Built on first use and then kept. Passing an empty address to SetProjectsUrl makes the next
    // call build it again from Global.
    if (m_projectsUrl.isEmpty()) {
        const Global *global = context();
        m_projectsUrl = QStringLiteral("%1projects/tenant/subSystem/get?tenantId=%2&subSystemCode=%3")
                            .arg(global->projectService,
                                 QString::fromLatin1(QUrl::toPercentEncoding(global->tenantID)),
                                 QString::fromLatin1(QUrl::toPercentEncoding(global->productCode)));
    }
    return m_projectsUrl;
}

void ProjectsHandler::ClearCache()
{
    m_webProjects.clear();
    m_records.clear();
}

void ProjectsHandler::ReadRecords()
{
    // Cleared before anything can fail, so after an exception or an empty file no earlier records
    // remain.
    m_records.clear();
    const QString path = RecordsFilePath();
    ensureFolderFor(path);
    QFile file(path);
    // ReadWrite creates a missing file, so a first run continues with empty content instead of
    // failing.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text))
        throwFileError();
    const QByteArray content = file.readAll();
    file.close();
    if (content.trimmed().isEmpty())
        return;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        throwFileError();

    QMap<QString, ProjectMap> records;
    // Valid JSON without a "RecordList" array gives an empty list here and ends with no records
    // and no error.
    const QJsonArray users = document.object().value(QStringLiteral("RecordList")).toArray();
    for (const QJsonValue &userValue : users) {
        const QJsonObject user = userValue.toObject();
        ProjectMap projects;
        const QJsonArray list = user.value(QStringLiteral("ProjectList")).toArray();
        for (const QJsonValue &projectValue : list) {
            const ProjectData data = recordFromJson(projectValue.toObject());
            // The last entry wins when a project id occurs twice; the same holds for a repeated
            // user id below.
            projects.insert(data.ProjID, data);
        }
        records.insert(user.value(QStringLiteral("UserID")).toString(), projects);
    }
    m_records = records;
}

void ProjectsHandler::WriteRecords()
{
    QJsonArray users;
    // Writes the records of all users, not just the current one, because the result replaces the
    // whole file.
    for (auto user = m_records.cbegin(); user != m_records.cend(); ++user) {
        QJsonArray list;
        for (const ProjectData &data : user.value())
            list.append(recordToJson(data));
        QJsonObject record;
        record.insert(QStringLiteral("UserID"), user.key());
        record.insert(QStringLiteral("ProjectList"), list);
        users.append(record);
    }
    QJsonObject top;
    top.insert(QStringLiteral("RecordList"), users);
    if (!m_jsonDoc)
        m_jsonDoc.reset(new QJsonDocument);
    m_jsonDoc->setObject(top);
    const QByteArray bytes = m_jsonDoc->toJson(QJsonDocument::Indented);

    // Written beside the old file and renamed over it only when complete.
    // Unbuffered, so that a short write (a full disk) is seen here and the
    // truncated copy is never committed.
    const QString path = RecordsFilePath();
    ensureFolderFor(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        throwFileError();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throwFileError();
    }
    if (!file.commit())
        throwFileError();
}

void ProjectsHandler::AddRecord(const ProjectData &data)
{
    // Creates the user's map if needed and replaces a record with the same project id. Memory
    // changes first, so the entry stays there even if WriteRecords throws.
    m_records[context()->userID][data.ProjID] = data;
    WriteRecords();
}

void ProjectsHandler::DeleteRecord(quint64 projectId)
{
    // A reference is needed so that remove() below acts on m_records and not on a copy.
    ProjectMap &projects = m_records[context()->userID];
    // An unknown id returns early and leaves the file untouched.
    if (!projects.contains(projectId))
        return;
    projects.remove(projectId);
    WriteRecords();
}

ProjectsHandler::ProjectMap ProjectsHandler::GetUserRecords()
{
    const Global *global = context();
    const ProjectMap &projects = m_records[global->userID];
    ProjectMap result;
    for (auto it = projects.cbegin(); it != projects.cend(); ++it) {
        // Records the user has under other tenants stay stored but are left out of the result.
        if (it.value().TenantID == global->tenantID)
            result.insert(it.key(), it.value());
    }
    return result;
}

ProjectsHandler::ProjectMap ProjectsHandler::LoadWebProjects()
{
    // An empty cache means "not loaded", so a tenant without projects is asked for again on each
    // call.
    if (!m_webProjects.isEmpty())
        return m_webProjects;
    return loadWebProjects(HttpRequest::HttpGet(ProjectsUrl()));
}

ProjectsHandler::ProjectMap ProjectsHandler::LoadWebProjects(const QString &authorization)
{
    // Both overloads share one cache; the authorization matters only when a request is really
    // sent.
    if (!m_webProjects.isEmpty())
        return m_webProjects;
    return loadWebProjects(HttpRequest::HttpGet(ProjectsUrl(), authorization));
}

ProjectsHandler::ProjectMap ProjectsHandler::loadWebProjects(const QJsonObject &reply)
{
    // The client answers a transport failure with an empty object; an
    // unreachable service must not look like a tenant without projects.
    if (reply.isEmpty()) {
        QString message = tr("无法连接项目服务，请检查网络后重试！");
        throw ZYVException(message, 0);
    }
    // Any other code leaves the cache alone. Both callers arrive with it empty, so they get an
    // empty map and no exception.
    if (replyCode(reply) == 0) {
        const Global *global = context();
        ProjectMap projects;
        const QJsonArray list = reply.value(QStringLiteral("data")).toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject object = value.toObject();
            const QJsonValue canSelect = object.value(QStringLiteral("canSelect"));
            // Without "canSelect" a project is accepted. If the key is present it must be the
            // boolean true; false, 1 or "true" skips the entry.
            if (object.contains(QStringLiteral("canSelect")) && !(canSelect.isBool() && canSelect.toBool()))
                continue;
            const ProjectData data = cloudProjectFromJson(object, *global);
            projects.insert(data.ProjID, data);
        }
        // Has to be stored before DownloadCovers, which works on the cached entries.
        m_webProjects = projects;
        DownloadCovers();
    }
    return m_webProjects;
}

void ProjectsHandler::DownloadCovers()
{
    const QList<quint64> ids = m_webProjects.keys();
    // The try encloses the whole loop: the first exception ends the remaining downloads, and
    // projects not reached keep the default picture.
    try {
        for (const quint64 id : ids) {
            const QString url = QStringLiteral("%1projects/%2/effectPictures/cover/get")
                                    .arg(context()->projectService, QString::number(id));
            const QJsonObject reply = HttpRequest::HttpGet(url);
            const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
            // An error code or missing data skips just this project and leaves its default picture
            // in place.
            if (replyCode(reply) != 0 || data.isEmpty())
                continue;
            const QString path = downloadCover(id, data.value(QStringLiteral("downloadUrl")).toString());
            m_webProjects[id].ThumbnailFilePath = path;
        }
    } catch (...) {
        LogMessage("ProjectsHandler", 276, LogError).logStream() << tr("下载项目缩略图失败！").toStdString();
    }
}

// Downloads into a private folder, then files the picture in the data folder
// under "<project id>_<name>", so covers of different projects never meet.
QString ProjectsHandler::downloadCover(quint64 projectId, const QString &downloadUrl) const
{
    if (!isWebAddress(QUrl(downloadUrl, QUrl::StrictMode)))
        return QString();
    const QString dataDir = context()->dataDir;
    if (!dataDir.isEmpty())
        QDir().mkpath(dataDir);
    // The X's are replaced to give a unique folder name. The folder and anything left in it are
    // removed when staging goes out of scope, on early returns too. Lying under dataDir, it
    // normally shares a file system with the target, so the final rename need not copy.
    QTemporaryDir staging(dataDir + QStringLiteral("cover-XXXXXX"));
    if (!staging.isValid())
        return QString();
    const QString downloaded = HttpRequest::httpDownload(downloadUrl, staging.path() + QLatin1Char('/'));
    if (downloaded.isEmpty())
        return QString();
    const QFileInfo file(downloaded);
    // The file must lie directly in the staging folder. Both sides are resolved, so a link within
    // the dataDir path causes no false mismatch; a file that does not exist has an empty path and
    // is refused.
    if (file.canonicalPath() != QFileInfo(staging.path()).canonicalFilePath())
        return QString();
    const QString name = file.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QString target = dataDir + QString::number(projectId) + QLatin1Char('_') + name;
    // QFile::rename does not overwrite, so an earlier cover of the same name has to go first.
    QFile::remove(target);
    if (!QFile::rename(downloaded, target))
        return QString();
    return target;
}
