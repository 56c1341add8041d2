// Uploads to the document cloud and their records at the product service.
#include "ClientHelpers.h"
#include "CloudNames.h"
#include "NetworkDataServer.h"
#include "ReplyEnvelope.h"
#include "SyncErrorLog.h"
#include "UploadFlieToWendraTask.h"

#include <Global.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <SafePaths.h>

#include <QFileInfo>
#include <QSet>

#include <vector>

namespace {

const char kSource[] = "SyncServer\\NetworkDataServer";

// Styled JSON: members in name order, three spaces of indent.
QByteArray styled(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    return QByteArray::fromStdString(Json::writeString(builder, value));
}

} // namespace

// Runs one upload to its end and returns its result. The task fills in the entry through the
// pointer it is given, so success is read from three places after the wait: the task's error code,
// m_lastError and the entry's file id. An error held in m_lastError fails the call even when this
// task's own code is 0.
bool NetworkDataServer::uploadHeldFile(UploadFileEntry &entry, const QString &tableName, const QString &contentType)
{
    auto task = std::make_shared<UploadFlieToWendraTask>(&entry);
    task->setRequest(tableName, Singleton<Global>::instance()->accessToken(), 0, -1);
    if (!contentType.isEmpty())
        task->setContentType(contentType);
    queueTask(task.get());
    waitForTasks();
    if (task->errorCode() != 0 || m_lastError)
        return false;
    // A store that took the file without naming it has not registered it.
    if (entry.fileId.isEmpty()) {
        serviceError(0, entry.uploadUrl, QStringLiteral("The upload reply holds no file id."), __LINE__);
        return false;
    }
    return true;
}

// Works in three steps whose order is fixed: requestUploadUrl prepares the entry, uploadHeldFile
// sends the file, and the post then registers it. The record can only be built last, because it
// carries the entry's id and the file id that the upload must have set. Any failing step ends the
// call before the record is posted.
bool NetworkDataServer::uploadAnimationVideo(const QString &videoPath, quint64 nodeModelId,
                                             const QString &nodeModelFileName)
{
    progressStep(QStringLiteral("正在上传Quillon视频..."), 5);
    if (!fileExists(videoPath)) {
        serviceError(0, QString(), QStringLiteral("上传视频文件不存在！"), __LINE__);
        return false;
    }
    UploadFileEntry entry;
    entry.fullPath = QStringLiteral("Quillon/动画视频/");
    entry.localPath = videoPath;
    if (!requestUploadUrl(entry))
        return false;
    progressStep();
    if (!uploadHeldFile(entry, QStringLiteral("quillon_video"), QStringLiteral("video/mp4")))
        return false;
    progressStep();
    Json::Value media(Json::objectValue);
    media["attachmentId"] = Json::UInt64(entry.id);
    // A default Json::Value is null, so the member is sent as an explicit null and is not left
    // out.
    media["catalogId"] = Json::Value();
    media["downloadUrl"] = "";
    media["fileId"] = entry.fileId.toStdString();
    media["fileName"] = QFileInfo(videoPath).fileName().toStdString();
    media["nodeModeFileName"] = nodeModelFileName.toStdString();
    media["nodeModelId"] = Json::UInt64(nodeModelId);
    media["size"] = Json::Int64(QFileInfo(videoPath).size());
    // The path segment belongs to this endpoint: an enterprise project is "orgs" here but
    // "departments" in the node model calls below, so the two choices can't be merged.
    const QString level = MirelProject::instance()->isEnterprise() ? QStringLiteral("orgs") : QStringLiteral("projects");
    // No slash stands between the first two places, so mirelServiceUrl() has to end with one. For
    // a plain project with id text 42 the address ends in "projects/42/quillon/medias". The
    // three-argument arg() fills all places in one pass, so a percent sign inside a value is not
    // taken for a place.
    const QString url = QStringLiteral("%0%1/%2/quillon/medias")
                            .arg(mirelServiceUrl(), level, MirelProject::instance()->projectIdText());
    progressStep();
    QByteArray reply;
    if (postWithTenant(reply, url, styled(media), 0) != 0) {
        serviceError(0, url, QString::fromUtf8(reply), __LINE__);
        return false;
    }
    return readEnvelope(reply, url, nullptr, kSource, __LINE__);
}

// Uploads the file as uploadAnimationVideo does, then adds its record and hands back the service's
// version of it. nodeModelFile is assigned only after the post and the envelope check have passed,
// so it keeps its old value whenever the result is false.
bool NetworkDataServer::uploadNodeModelFile(quint64 catalogId, const QString &localPath, Json::Value &nodeModelFile)
{
    progressStep(QStringLiteral("申请上传空间..."), 4);
    UploadFileEntry entry;
    entry.fullPath = QStringLiteral("节点模型管理/节点模型/");
    entry.localPath = localPath;
    if (!requestUploadUrl(entry))
        return false;
    progressStep(QStringLiteral("上传模型文件..."));
    if (!uploadHeldFile(entry, QStringLiteral("node_model_file"), QString()))
        return false;
    progressStep(QStringLiteral("添加模型文件记录..."));
    const bool enterprise = MirelProject::instance()->isEnterprise();
    Json::Value record(Json::objectValue);
    record["fileId"] = entry.fileId.toStdString();
    record["fileName"] = QFileInfo(localPath).fileName().toStdString();
    record["catalogId"] = Json::UInt64(catalogId);
    record["size"] = Json::Int64(entry.size);
    // An enterprise record needs more members than a project one; the catalog id then goes in
    // twice, as catalogId and as parentId.
    if (enterprise) {
        record["moduleCode"] = "NODE_MODEL";
        record["parentId"] = Json::UInt64(catalogId);
        record["tenantId"] = Singleton<Global>::instance()->tenantID.toStdString();
    }
    const QString url = QStringLiteral("%1%2/%3/nodeModel/file/add?product=ZYV_MIREL_BOARD")
                            .arg(mirelServiceUrl(), enterprise ? QStringLiteral("departments") : QStringLiteral("projects"),
                                 MirelProject::instance()->projectIdText());
    QByteArray reply;
    if (postWithTenant(reply, url, styled(record), 0) != 0)
        return false;
    if (!readEnvelope(reply, url, nullptr, kSource, __LINE__))
        return false;
    // The reply is parsed a second time because readEnvelope was given no place for the data. A
    // reply without this member gives a null value, hence the object test before removeMember,
    // which JsonCpp allows only on an object or null.
    nodeModelFile = ClientHelpers::parseJson(reply)["data"]["nodeModelFile"];
    if (nodeModelFile.isObject())
        nodeModelFile.removeMember("attachmentDTOS");
    progressStep();
    return true;
}

// Builds the address up to and including "filePath=", so a caller has to append an encoded path,
// as attachmentAddress does. When serviceUrls fails, base stays unchanged and the callers below
// return without uploading.
bool NetworkDataServer::attachmentBase(QString &base)
{
    QString apiUrl, modelUrl, docUrl;
    if (!serviceUrls(apiUrl, modelUrl, docUrl))
        return false;
    base = QStringLiteral("%0/v3/doc/%1/file/data?filePath=").arg(docUrl, MirelProject::instance()->workspaceId());
    return true;
}

namespace {

// A file a synced record names, when it is a file inside the project folder.
bool uploadable(const QString &path)
{
    // An empty project folder refuses every path, as nothing can then be shown to lie inside it.
    // isFile() also refuses folders and paths that don't exist.
    const QString project = Singleton<Global>::instance()->projectAppDir;
    return !project.isEmpty() && QFileInfo(path).isFile() && CloudNames::isInsideFolder(path, project);
}

QString attachmentAddress(const QString &base, const QString &cloudPath)
{
    // The path becomes a query value, so all reserved characters but the slash are encoded:
    // "Attachment/t/a b&c.png" turns into "Attachment/t/a%20b%26c.png". A bare ampersand would end
    // the value early.
    return base + QString::fromLatin1(QUrl::toPercentEncoding(cloudPath, "/"));
}

} // namespace

// Works in two passes over the same list: the first queues an upload for each record that
// qualifies, the second writes the file ids back after the wait. Entry i belongs to record i, and
// a skipped or failed record is known in the second pass by its empty file id, so the list must
// not change in between.
void NetworkDataServer::uploadFeaturePictures(const QVTRecordList &records)
{
    QString base;
    if (!attachmentBase(base))
        return;
    const QString project = Singleton<Global>::instance()->projectAppDir;
    // The vector gets its full size at once because each task keeps a pointer to its entry;
    // growing it later would move the entries and leave those pointers dangling. For the same
    // reason waitForTasks must run before the vector goes out of scope.
    std::vector<UploadFileEntry> entries(size_t(qMax(0, records.count())));
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        if (record.asInteger(QStringLiteral("feature_type")) != 2)
            continue;
        const Json::Value keyFrame
            = ClientHelpers::parseJson(record.asString(QStringLiteral("key_frame")).toUtf8())["keyFrame"];
        if (keyFrame.isNull())
            continue;
        const QString table = record.table().name();
        const QString picName = QString::fromStdString(keyFrame["picName"].asString());
        UploadFileEntry &entry = entries[size_t(i)];
        entry.localPath = project + table + QLatin1Char('/') + picName;
        // Table and picture name both become parts of a local path and a cloud path, so each must
        // be a plain name before use. A picture name that plainFileName would change is refused,
        // not repaired, since the repaired name could mean another file.
        if (!CloudNames::isPlainId(table) || plainFileName(picName) != picName || !uploadable(entry.localPath))
            continue;
        entry.uploadUrl = attachmentAddress(base, QStringLiteral("Attachment/%1/%2").arg(table, picName));
        auto *task = new UploadTableFileTask(&entry);
        task->setRequest(table, Singleton<Global>::instance()->accessToken(), 0, -1);
        queueTask(task);
    }
    waitForTasks();
    for (int i = 0; i < records.count(); ++i) {
        QVTRecord record = records.at(i);
        if (record.asInteger(QStringLiteral("feature_type")) != 2 || entries[size_t(i)].fileId.isEmpty())
            continue;
        // The document is parsed afresh and only fileId is set in it, so its other members
        // survive; the text itself is rewritten in the styled layout.
        Json::Value document = ClientHelpers::parseJson(record.asString(QStringLiteral("key_frame")).toUtf8());
        document["keyFrame"]["fileId"] = entries[size_t(i)].fileId.toStdString();
        record.setAsString(QStringLiteral("key_frame"), QString::fromUtf8(styled(document)));
    }
}

// Uses the same two passes and entry-per-record rule as uploadFeaturePictures, but the table
// decides where the local file lies, and the file id goes into the record's own file_id field.
void NetworkDataServer::uploadRecordFiles(const QVTRecordList &records)
{
    QString base;
    if (!attachmentBase(base))
        return;
    const QString project = Singleton<Global>::instance()->projectAppDir;
    std::vector<UploadFileEntry> entries(size_t(qMax(0, records.count())));
    for (int i = 0; i < records.count(); ++i) {
        const QVTRecord record = records.at(i);
        const QString table = record.table().name();
        const QString id = QString::number(record.id64());
        UploadFileEntry &entry = entries[size_t(i)];
        QString cloudPath;
        // Sets the local path from the key but the cloud path from the record id. A max3d_file
        // record with id 12 and unique_id 7 is read from "max3d_file/7/7.7z" under the project
        // folder and stored as "Attachment/max3d_file/12.7z".
        auto keyed = [&](const QString &key, const QString &extension) {
            entry.localPath = QStringLiteral("%1%2/%3/%3%4").arg(project, table, key, extension);
            cloudPath = QStringLiteral("Attachment/%1/%2%3").arg(table, id, extension);
        };
        if (table == QLatin1String("craft_report")) {
            keyed(id, QStringLiteral(".jkq"));
        } else if (table == QLatin1String("max3d_file")) {
            keyed(QString::number(record.asUInt64(QStringLiteral("unique_id"))), QStringLiteral(".7z"));
        } else if (table == QLatin1String("matter_track_dwg")) {
            entry.localPath = record.asString(QStringLiteral("local_file_path"));
            cloudPath = QStringLiteral("Attachment/%1/%2").arg(table, plainFileName(record.asString(QStringLiteral("file_name"))));
        } else {
            keyed(id, QStringLiteral(".7z"));
        }
        // A cloud path ending in a slash means that the matter_track_dwg record gave no usable
        // file name; without this test the upload would be addressed to the folder.
        if (!CloudNames::isPlainId(table) || cloudPath.endsWith(QLatin1Char('/')) || !uploadable(entry.localPath))
            continue;
        entry.uploadUrl = attachmentAddress(base, cloudPath);
        auto *task = new UploadTableFileTask(&entry);
        task->setRequest(table, Singleton<Global>::instance()->accessToken(), 0, -1);
        queueTask(task);
    }
    waitForTasks();
    for (int i = 0; i < records.count(); ++i) {
        if (entries[size_t(i)].fileId.isEmpty())
            continue;
        QVTRecord record = records.at(i);
        // Setting a field can throw, so the catch sits inside the loop and the remaining records
        // still get their file ids. Only the first error is logged and kept; a later one doesn't
        // replace m_lastError.
        try {
            record.setAsString(QStringLiteral("file_id"), entries[size_t(i)].fileId);
        } catch (const KRVException &e) {
            if (!m_lastError)
                m_lastError = SyncErrorLog::instance()->addQVTError(e.message(), kSource, __LINE__);
        }
    }
}

// Goes from each edited animation to its history record and on to the model file, uploads the
// edited file and updates the model file's record. Uploads run one after another here, not as a
// batch.
void NetworkDataServer::uploadEditedNodeModels(QVector<quint64> &ids)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable animations = project->table(QStringLiteral("quillon"));
    const QVTTable histories = project->table(QStringLiteral("node_model_file_history"));
    const QVTTable files = project->table(QStringLiteral("node_model_file"));
    if (animations.isNull() || histories.isNull() || files.isNull())
        return;
    // The edited animations are collected first because the second loop clears qemt_edited_path,
    // the field that this selection reads.
    QList<QVTRecord> edited;
    for (int i = 0; i < animations.recordCount(); ++i) {
        const QVTRecord animation = animations.records(i);
        if (!animation.asString(QStringLiteral("qemt_edited_path")).isEmpty())
            edited.append(animation);
    }
    QSet<quint64> handled;
    const Global *g = Singleton<Global>::instance();
    for (QVTRecord animation : edited) {
        const QVTRecord history = histories.findByID64(animation.asUInt64(QStringLiteral("node_model_history_id")));
        if (history.isNull())
            continue;
        QVTRecord file = files.findByID64(history.asUInt64(QStringLiteral("node_model_file_id")));
        if (file.isNull() || handled.contains(history.id64()))
            continue;
        // Several animations can point to the same history record; remembering its id keeps the
        // file from being uploaded more than once in a call.
        handled.insert(history.id64());
        const QString path = animation.asString(QStringLiteral("qemt_edited_path"));
        if (!uploadable(path))
            continue;
        const qint64 size = QFileInfo(path).size();
        const QString level = project->isEnterprise() ? QStringLiteral("departments") : QStringLiteral("projects");
        const QString url = ClientHelpers::withQuery(
            QStringLiteral("%1%2/%3/file/getUploadUrlByFullpath").arg(mirelServiceUrl(), level, project->projectIdText()),
            {{QStringLiteral("size"), QString::number(size)},
             {QStringLiteral("tenantId"), g->tenantID},
             {QStringLiteral("productCode"), QStringLiteral("zyv-mirel-board")},
             {QStringLiteral("product"), QStringLiteral("ZYV_MIREL_BOARD")},
             {QStringLiteral("config"), QStringLiteral("exportThumb:true,gl:true")},
             {QStringLiteral("fullpath"),
              QStringLiteral("节点模型管理/节点模型/PC/") + history.asString(QStringLiteral("file_name"))}});
        QByteArray reply;
        if (get(reply, url, 0, true) != 0)
            continue;
        UploadFileEntry entry;
        // An invalid envelope has null data, and toString() gives an empty text for null and for
        // any other value that isn't a string, so one test covers all these replies.
        entry.uploadUrl = ReplyEnvelope::parse(reply).data.toString();
        if (entry.uploadUrl.isEmpty())
            continue;
        entry.fullPath = history.asString(QStringLiteral("file_name"));
        entry.localPath = path;
        auto *task = new UploadTableFileTask(&entry);
        task->setRequest(QStringLiteral("quillon"), g->accessToken(), 0, -1);
        queueTask(task);
        // The wait has to stay inside the loop: the entry lives only for this round, and the task
        // still points to it until it has finished.
        waitForTasks();
        // Records change only once the store has named the file. Clearing qemt_edited_path then
        // marks the edit as uploaded, so the next call no longer collects this animation; after a
        // failed upload the path stays for another try.
        if (!entry.fileId.isEmpty()) {
            file.setAsString(QStringLiteral("file_id"), entry.fileId);
            file.setAsInteger(QStringLiteral("translate_status"), 0);
            file.setAsInt64(QStringLiteral("size"), size);
            animation.setAsString(QStringLiteral("qemt_edited_path"), QString());
        }
        ids.append(file.id64());
    }
}
