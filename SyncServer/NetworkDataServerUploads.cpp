// Uploads to the document cloud and their records at the product service.
#include "ClientHelpers.h"
#include "NetworkDataServer.h"
#include "ReplyEnvelope.h"
#include "UploadFlieToWendraTask.h"

#include <Global.h>
#include <KRVCommon.h>
#include <MirelProject.h>

#include <QFileInfo>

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

bool NetworkDataServer::uploadHeldFile(UploadFileEntry &entry, const QString &tableName, const QString &contentType)
{
    auto task = std::make_shared<UploadFlieToWendraTask>(&entry);
    task->setRequest(tableName, Singleton<Global>::instance()->token, 0, -1);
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
    media["catalogId"] = Json::Value();
    media["downloadUrl"] = "";
    media["fileId"] = entry.fileId.toStdString();
    media["fileName"] = QFileInfo(videoPath).fileName().toStdString();
    media["nodeModeFileName"] = nodeModelFileName.toStdString();
    media["nodeModelId"] = Json::UInt64(nodeModelId);
    media["size"] = Json::Int64(QFileInfo(videoPath).size());
    const QString level = MirelProject::instance()->isEnterprise() ? QStringLiteral("orgs") : QStringLiteral("projects");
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
    nodeModelFile = ClientHelpers::parseJson(reply)["data"]["nodeModelFile"];
    if (nodeModelFile.isObject())
        nodeModelFile.removeMember("attachmentDTOS");
    progressStep();
    return true;
}
