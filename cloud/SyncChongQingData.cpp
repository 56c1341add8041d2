/*
 * Sends a project to a construction-supervision platform in five steps and, in the other
 * direction, fills the local attachment and schedule tables from the collaboration service. The
 * two halves meet in those tables: refresh adds or updates rows, and a commit picks the rows whose
 * upload_state is 1 and sets each to 2 once its request succeeds. The project step must run first,
 * because it sets the project id, unit id and name that the later steps send along. A commit step
 * answers with an empty text to go on or with a message that ends the run; a single row that fails
 * is left pending and does not end it.
 */
#include "SyncChongQingData.h"

#include <CloudNames.h>
#include <Global.h>
#include <IdHelpers.h>
#include <HttpRequest.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <NetworkDataServer.h>
#include <ProductConfig.h>
#include <ProgressScope.h>
#include <QVTTable.h>
#include <TransferProgress.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSet>
#include <QThread>

#include <json/writer.h>

#include <memory>

namespace {

// Besides naming the table, this text is the subfolder of the project's data directory from which
// commitAttachments opens its files.
const char *const kAttachTable = "chongqing_special_attach";
const char *const kSegmentTable = "chongqing_schedule_segment";
// Borrowed, not owned: the caller keeps the settings alive until the override is replaced or set
// back to null.
const SyncChongQingData::Settings *s_override = nullptr;
// What a run cancelled in the progress window returns.
const QString kCancelled = QStringLiteral("已取消上传");

// Without an open project the result is a null table, which each step takes as nothing to do.
QVTTable projectTable(const char *name)
{
    MirelProject *project = MirelProject::instance();
    return project ? project->table(QLatin1String(name)) : QVTTable();
}

// The writer's bytes are taken over unchanged, so texts put in through text() leave as UTF-8.
QByteArray styled(const Json::Value &value)
{
    Json::StyledWriter writer;
    return QByteArray::fromStdString(writer.write(value));
}

// toStdString gives UTF-8, which jsonText reads back with fromStdString, so a text survives the
// round trip.
Json::Value text(const QString &value)
{
    return Json::Value(value.toStdString());
}

// Reads a member leniently: a number or bool gives its text, so an id of 12 and an id of "12" both
// give "12". A missing or null member, an array or an object gives an empty text. The object test
// comes first because isMember may not be called on an array or a plain value.
QString jsonText(const Json::Value &object, const char *member)
{
    if (!object.isObject() || !object.isMember(member))
        return QString();
    const Json::Value &v = object[member];
    if (v.isString())
        return QString::fromStdString(v.asString());
    if (v.isNull())
        return QString();
    if (v.isIntegral() || v.isDouble() || v.isBool())
        return QString::fromStdString(v.asString());
    return QString();
}

// The JSON text of a reply member, or of a number that stands for one.
QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // The cast to an integer keeps the digits of an id: 12345678 gives "12345678", where the
    // default text of a double would be "1.23457e+07". A fraction is dropped.
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return QString();
}

// Keeps scheme, host and port, which is what an origin is compared by.
QUrl originOf(const QString &url)
{
    return QUrl(url, QUrl::TolerantMode).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// One request to the platform or its file service, with a JSON body or a
// form. Their own tokens may go to their own origin; nothing of the
// exchange is logged.
int sendToPlatform(const QByteArray &method, const QString &url, const HttpHeaders &headers, const QByteArray &body,
                   QByteArray &reply, QHttpMultiPart *form = nullptr)
{
    // Returns 0 only when the exchange had no network error and the result is ok. The reply body
    // is handed out in both cases, since commitProject shows the text of a refusal to the user.
    HttpCall call;
    call.method = method;
    call.url = url;
    call.body = body;
    call.multipart = form;
    NetworkDataServer::applyDeadlines(call);
    call.headers = headers;
    call.authorizedOrigins = {originOf(url)};
    // A file can take long: the progress window shows it and can end it.
    std::unique_ptr<TransferProgress> watch(form ? new TransferProgress(call) : nullptr);
    const HttpResult result = HttpRequest::send(call);
    // Ends the transfer window as soon as the exchange is over; a request without a form never had
    // one.
    watch.reset();
    reply = result.body;
    if (result.error != 0)
        return result.error;
    // An answer that arrived but is not ok has no network error of its own, so it is reported as a
    // timeout to keep it from passing as 0.
    return result.ok() ? 0 : int(QNetworkReply::TimeoutError);
}

// The name goes into the header without quotes or escapes, so it has to be a plain word; the
// callers use literals. The value may be any text, as it is the part's body.
QHttpPart fieldPart(const QString &name, const QString &value, bool withContentType = false)
{
    QHttpPart part;
    if (withContentType)
        part.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    part.setRawHeader("Content-Disposition", "form-data; name=" + name.toUtf8());
    part.setBody(value.toUtf8());
    return part;
}

// A form of a file part and the fields in ascending name order (QMap). The
// file is read while the form is sent; the filename is the base name only.
QHttpMultiPart *fileForm(const QByteArray &partName, QFile *file, const QMap<QString, QString> &fields)
{
    // The open file becomes a child of the form, so deleting the form closes and deletes it. The
    // form must therefore outlive the sending, and the caller must not delete the file once it has
    // been passed in.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart filePart;
    QString baseName = QFileInfo(file->fileName()).fileName();
    // A quote would end the quoted filename early and a line break would end the header line, so a
    // name such as a"b.rvt is sent as ab.rvt.
    baseName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"" + partName + "\"; filename=\"" + baseName.toUtf8() + "\"");
    filePart.setBodyDevice(file);
    file->setParent(form);
    form->append(filePart);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        form->append(fieldPart(it.key(), it.value()));
    return form;
}

} // namespace

SyncChongQingData::Settings SyncChongQingData::configuredSettings()
{
    // An override replaces the settings as a whole; none of its fields is filled up from the
    // product configuration.
    if (s_override)
        return *s_override;
    const ProductConfig *c = ProductConfig::instance();
    Settings s;
    s.chongQingUrl = c->chongQingUrl();
    s.chongQingToken = c->chongQingToken();
    s.zhuZhiJianUrl = c->zhuZhiJianUrl();
    s.zhuZhiJianTokenUrl = c->zhuZhiJianTokenUrl();
    s.zhuZhiJianUser = c->zhuZhiJianUser();
    s.zhuZhiJianPassword = c->zhuZhiJianPassword();
    s.chongQingModelToken = c->chongQingModelToken();
    return s;
}

// Takes effect for objects constructed afterwards, since the constructor copies the settings into
// m_settings. Null brings back the product configuration.
void SyncChongQingData::setSettingsOverride(const Settings *settings)
{
    s_override = settings;
}

SyncChongQingData::SyncChongQingData()
    : m_settings(configuredSettings())
{
}

// Hashes on a worker thread while a local event loop keeps the window painting. User input is held
// back, so the user cannot start another action in the middle of this call.
QString SyncChongQingData::fileDigest(const QString &path)
{
    QString digest;
    std::unique_ptr<QThread> worker(QThread::create([&digest, path] { digest = GlobalUtils::fileMd5Hex(path); }));
    QEventLoop loop;
    // Connected before the start, so that even a very short run cannot finish unheard. The signal
    // crosses threads and is queued for this one, so a worker that ends between the check below
    // and exec() still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker writes digest by reference, so it must have ended before the text is returned,
    // and a QThread may not be destroyed while it runs.
    worker->wait();
    return digest;
}

// Gives 32 upper-case hex digits over the UTF-8 bytes; the login in commitModelFiles passes this
// text in place of the password.
QString SyncChongQingData::passwordDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString SyncChongQingData::fixedNumber(double value)
{
    // Shortest text that reads back to the same double, never in exponent form.
    QString s = QString::number(value, 'f', 17);
    // Tries ever more decimals until the text parses back to the value: 2.0 stops at once with
    // "2", and 0.1 fails as "0" and stops at "0.1". If no try matches, the text with 17 decimals
    // stays.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        const QString candidate = QString::number(value, 'f', decimals);
        if (candidate.toDouble() == value) {
            s = candidate;
            break;
        }
    }
    return s;
}

// Runs the five steps in order and returns the first message that is not empty. projectInfo is
// changed in place when the name has to be altered, so the caller sees the name that was finally
// used.
QString SyncChongQingData::commit(Json::Value &projectInfo)
{
    ProgressScope progress(QStringLiteral("正在提交项目信息(1/5)..."), 5);
    progress.advance();
    projectName = jsonText(projectInfo, "projectname");
    QString r = commitProject(projectInfo);
    // A refused project is sent again with one more dot after its name, up to ten times: "A"
    // becomes "A.", then "A..". Whatever the cause of the refusal, the retry is the same.
    // projectName follows each change because the attachment forms must carry the name the
    // platform accepted.
    for (int retry = 0; !r.isEmpty() && retry < 10; ++retry) {
        projectInfo["projectname"] = text(jsonText(projectInfo, "projectname") + QLatin1Char('.'));
        projectName = jsonText(projectInfo, "projectname");
        r = commitProject(projectInfo);
    }
    if (!r.isEmpty())
        return r;
    struct Step
    {
        const char *prompt;
        QString (SyncChongQingData::*run)();
    };
    // The order matches the numbers in the prompts. With the advance made for the project, these
    // four fill the progress range of 5.
    static const Step steps[] = {
        {"正在提交施工方案附件(2/5)...", &SyncChongQingData::commitPlanAttachments},
        {"正在提交危大工程附件(3/5)...", &SyncChongQingData::commitDangerAttachments},
        {"正在提交施工进度(4/5)...", &SyncChongQingData::commitSchedule},
        {"正在提交模型和场地模型文件(5/5)...", &SyncChongQingData::commitModelFiles},
    };
    for (const Step &step : steps) {
        progress.setPrompt(QString::fromUtf8(step.prompt));
        progress.advance();
        const QString result = (this->*step.run)();
        // In these steps a message means a cancelled run or a missing access token; the rows
        // handled before it keep their new state.
        if (!result.isEmpty())
            return result;
    }
    return QString();
}


int SyncChongQingData::postPlatform(const QString &url, const QByteArray &body, QByteArray &reply)
{
    return sendToPlatform("POST", url, {{"Content-Type", "application/json"}, {"endpoint", "PC"}}, body, reply);
}

// Sets projectId and unitProjectId as a side effect, before anything is sent, and all later steps
// depend on them. The platform gets the project with one unit nested in it.
QString SyncChongQingData::commitProject(const Json::Value &projectInfo)
{
    // The token is percent-encoded because a plus sign or an ampersand in it would change the
    // meaning of the query.
    const QString url = m_settings.chongQingUrl + QStringLiteral("/CqZyv/projectSaveorUpdate.do?token=")
                        + QString::fromUtf8(QUrl::toPercentEncoding(m_settings.chongQingToken));
    projectId = jsonText(projectInfo, "id");
    // The unit's id is derived, not stored: project "42" has unit "42000". Later requests send the
    // same value, so both have to come from here.
    unitProjectId = projectId + QStringLiteral("000");
    // The unit is a copy of the project's own data with its type, id, name and parent replaced. It
    // is taken from projectInfo and not from body, so it does not contain a unitprojects list
    // itself.
    Json::Value unit = projectInfo;
    unit["projecttype"] = 2;
    unit["id"] = text(unitProjectId);
    unit["projectname"] = text(jsonText(projectInfo, "projectname") + QStringLiteral("-unit"));
    unit["parentid"] = text(projectId);
    Json::Value body = projectInfo;
    body["unitprojects"] = Json::Value(Json::arrayValue);
    body["unitprojects"].append(unit);
    QByteArray reply;
    const int code = postPlatform(url, styled(body), reply);
    if (code == 0)
        return QString();
    // A refusal always stops the run, also when the platform said nothing.
    const QString answer = QString::fromUtf8(reply).trimmed();
    return answer.isEmpty() ? QStringLiteral("提交项目信息失败(%1)").arg(code) : answer;
}

// Plan attachments are the rows with attach_type 1, as refreshPlanAttachments writes them.
QString SyncChongQingData::commitPlanAttachments()
{
    return commitAttachments(1, QStringLiteral("正在下载方案附件..."), QStringLiteral("正在上传方案附件(%1/%2)..."),
                             QStringLiteral("/ConstructionAcceptance/zyvContructionPlanAttachmentFileUpload.do"));
}

// Rows with attach_type 2, as refreshDangerAttachments writes them, take the same path to a
// different address.
QString SyncChongQingData::commitDangerAttachments()
{
    return commitAttachments(2, QStringLiteral("正在下载危大工程附件..."),
                             QStringLiteral("正在上传危大工程附件(%1/%2)..."),
                             QStringLiteral("/ConstructionAcceptance/zyvDangerLargeProjectAttachmentFileUpload.do"));
}

// Downloads the pending files of one type, then uploads them one by one. It returns a message only
// on cancellation; a file that cannot be opened or is refused is passed over.
QString SyncChongQingData::commitAttachments(int attachType, const QString &downloadPrompt,
                                             const QString &uploadPrompt, const QString &path)
{
    QVTTable table = projectTable(kAttachTable);
    if (table.isNull())
        return QString();
    ProgressScope progress(downloadPrompt, 1);
    progress.advance();
    const QVTRecordList rows =
        table.createRecordList(QStringLiteral("(upload_state = 1) and (attach_type = %1)").arg(attachType));
    {
        // The download comes before the loop, which opens the files from disk. A file that is not
        // in the folder then fails to open, and its row stays pending.
        NetworkDataServer server;
        server.downloadRecordFiles(rows);
    }
    const QString url = m_settings.chongQingUrl + path + QStringLiteral("?token=")
                        + QString::fromUtf8(QUrl::toPercentEncoding(m_settings.chongQingToken));
    // Up to here the window counted the download as its one step; from now on it counts rows.
    progress.setMaximum(rows.count());
    const QString folder = Singleton<Global>::instance()->projectAppDir + QLatin1String(kAttachTable) + QLatin1Char('/');
    for (int i = 0; i < rows.count(); ++i) {
        // Checked between files, so files already sent keep state 2 and the next run starts with
        // the rest.
        if (progress.cancelled())
            return kCancelled;
        QVTRecord row = rows.at(i);
        progress.setPrompt(uploadPrompt.arg(i + 1).arg(rows.count()));
        progress.advance();
        const QString fileId = row.asString(QStringLiteral("file_id"));
        // A name without an extension is accepted; the file is then looked up by its id alone.
        const QString extension = extractFileExt(row.asString(QStringLiteral("file_name")));
        // Names come from the cloud: only plain ones stay in the folder.
        if (!CloudNames::isPlainId(fileId) || (!extension.isEmpty() && !CloudNames::isPlainExtension(extension)))
            continue;
        const QMap<QString, QString> fields{{QStringLiteral("projectid"), projectId},
                                            {QStringLiteral("projectname"), projectName},
                                            {QStringLiteral("unitprojectid"), unitProjectId}};
        // The state changes only after the platform has taken the file, so the query above finds a
        // failed row again in the next run.
        if (uploadAttachmentFile(url, fields, folder + fileId + extension))
            row.setAsInteger(QStringLiteral("upload_state"), 2);
    }
    return QString();
}

// True only when the platform accepted the form; a file that does not open sends nothing.
bool SyncChongQingData::uploadAttachmentFile(const QString &url, const QMap<QString, QString> &fields,
                                             const QString &path)
{
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        // Deleted by hand only on this path, because the form has not taken ownership yet.
        delete file;
        return false;
    }
    const std::unique_ptr<QHttpMultiPart> form(fileForm("attachmentFile", file, fields));
    QByteArray reply;
    return sendToPlatform("POST", url, {}, QByteArray(), reply, form.get()) == 0;
}

// Sends each changed or new segment as a request of its own. A refused segment keeps upload_state
// 1 and the loop goes on, so this step never ends the run.
QString SyncChongQingData::commitSchedule()
{
    QVTTable table = projectTable(kSegmentTable);
    if (table.isNull())
        return QString();
    const QVTRecordList rows = table.createRecordList(QStringLiteral("upload_state = 1"));
    const QString url = m_settings.chongQingUrl + QStringLiteral("/CqZyv/flowSaveOrUpdate.do");
    for (int i = 0; i < rows.count(); ++i) {
        QVTRecord row = rows.at(i);
        Json::Value flow(Json::objectValue);
        // Ids and states go out as JSON strings, not numbers, which also keeps a 64-bit id exact
        // for readers that hold numbers as doubles.
        flow["id"] = text(QString::number(row.id64()));
        flow["projectid"] = text(projectId);
        flow["unitprojectid"] = text(unitProjectId);
        flow["zytype"] = text(QString::number(row.asInteger(QStringLiteral("zy_type"))));
        flow["name"] = text(row.asString(QStringLiteral("name")));
        flow["workState"] = text(QString::number(row.asInteger(QStringLiteral("work_state"))));
        QByteArray reply;
        if (postPlatform(url, styled(flow), reply) == 0)
            row.setAsInteger(QStringLiteral("upload_state"), 2);
    }
    return QString();
}

// Takes id and path from the "item" of a file service reply. Text that is not JSON parses to an
// empty object and gives false, with both outputs left as they were.
bool SyncChongQingData::readItem(const QByteArray &reply, QString &fileId, QString &filePath) const
{
    const QJsonObject root = QJsonDocument::fromJson(reply).object();
    if (!root.contains(QStringLiteral("item")))
        return false;
    const QJsonObject item = root.value(QStringLiteral("item")).toObject();
    fileId = valueText(item.value(QStringLiteral("id")));
    filePath = valueText(item.value(QStringLiteral("path")));
    return true;
}

// Each pending model passes through up to four requests: ask for the file's status by hash, upload
// or synchronise it if needed, ask for a conversion, and post the file's information to the
// platform. Rows skipped on the way keep upload_state 1.
QString SyncChongQingData::commitModelFiles()
{
    QVTTable table = projectTable(kAttachTable);
    if (table.isNull())
        return QString();
    QString accessToken;
    QString refreshToken;
    {
        // One login serves all rows; without an access token no request to the file service could
        // be authorised, so the run ends with a message.
        NetworkDataServer server;
        server.formLogin(m_settings.zhuZhiJianTokenUrl, m_settings.zhuZhiJianUser,
                         passwordDigest(m_settings.zhuZhiJianPassword), accessToken, refreshToken);
    }
    if (accessToken.isEmpty())
        return QStringLiteral("获取token失败");
    const QString authorization = QStringLiteral("Bearer ") + accessToken;
    const QString projectIdHeader = base64Encode(projectId.toLocal8Bit());
    const QVTRecordList rows =
        table.createRecordList(QStringLiteral("(upload_state = 1) and ((attach_type=3) or (attach_type=4))"));
    ProgressScope progress(QString(), rows.count());
    const Global *g = Singleton<Global>::instance();
    for (int i = 0; i < rows.count(); ++i) {
        if (progress.cancelled())
            return kCancelled;
        QVTRecord row = rows.at(i);
        progress.setPrompt(QStringLiteral("正在提交模型文件(%1/%2)...").arg(i + 1).arg(rows.count()));
        progress.advance();
        // For models, file_id is used as the file's hash, and the same text is sent as the model
        // group's id in the conversion and in the record.
        const QString hash = row.asString(QStringLiteral("file_id"));
        const QString fileName = row.asString(QStringLiteral("file_name"));
        const int attachType = int(row.asInteger(QStringLiteral("attach_type")));
        // Declared inside the loop so that a row whose reply names no file cannot inherit the id
        // and path of the row before it.
        QString fileId;
        QString filePath;

        QByteArray statusReply;
        // The return value is not needed: a failed request leaves a body without a status, and the
        // test below skips the row.
        sendToPlatform("GET",
                       m_settings.zhuZhiJianUrl + QStringLiteral("/api/v1/FlowJs/UploadFileStatus?hash=%1&totalChunks=1")
                                                      .arg(QString::fromUtf8(QUrl::toPercentEncoding(hash))),
                       {{"Content-Type", "application/json"},
                        {"Authorization", authorization.toUtf8()},
                        {"ProjectId", projectIdHeader.toLatin1()}},
                       QByteArray(), statusReply);
        const QJsonObject item = QJsonDocument::fromJson(statusReply).object().value(QStringLiteral("item")).toObject();
        if (!item.contains(QStringLiteral("status"))) {
            continue;
        }
        // A status that is not a whole number becomes -1 and matches none of the branches.
        const int status = item.value(QStringLiteral("status")).toInt(-1);
        // For 0 and 1 the content itself is sent, as a single chunk: number 0 of 1, with the chunk
        // size equal to the file size.
        if (status == 0 || status == 1) {
            // Models are read from the path in the row's url column, not from the attachment
            // folder. If nothing exists there the size is "0", the upload fails to open the file,
            // and the row is skipped.
            QFileInfo info(row.asString(QStringLiteral("url")));
            const QString size = QString::number(info.exists() ? info.size() : 0);
            const QMap<QString, QString> fields{{QStringLiteral("ChunkNumber"), QStringLiteral("0")},
                                                {QStringLiteral("CurrentChunkSize"), size},
                                                {QStringLiteral("FileExtention"), QStringLiteral(".rvt")},
                                                {QStringLiteral("FileHash"), hash},
                                                {QStringLiteral("FileName"), fileName},
                                                {QStringLiteral("FileSize"), size},
                                                {QStringLiteral("Tags"), QStringLiteral("500000,ARCHIVAL_PHASE,BUILDING")},
                                                {QStringLiteral("TotalChunks"), QStringLiteral("1")}};
            if (!uploadFileChunk(m_settings.zhuZhiJianUrl + QStringLiteral("/api/v1/FlowJs/Upload"), fields,
                                 info.filePath(), authorization, fileId, filePath)) {
                    continue;
            }
        } else if (status == 2) {
            // For status 2 the reply already carries the file's id and path, so nothing is
            // transferred.
            const QJsonObject file = item.value(QStringLiteral("file")).toObject();
            fileId = valueText(file.value(QStringLiteral("id")));
            filePath = valueText(file.value(QStringLiteral("path")));
        } else if (status == 3 || status == 4) {
            // For 3 and 4 the hash alone is posted, without the content, and the id and path come
            // from the answer.
            if (!synchronousFile(m_settings.zhuZhiJianUrl + QStringLiteral("/api/v1/FlowJs/Synchronous"), hash,
                                 authorization, fileId, filePath)) {
                    continue;
            }
        }
        // A conversion needs a path to work on; with an empty one only the information record
        // below is sent.
        if (!filePath.isEmpty()) {
            Json::Value convert(Json::objectValue);
            convert["modelGroupId"] = text(hash);
            Json::Value entry(Json::objectValue);
            entry["id"] = text(fileId);
            entry["Name"] = text(fileName);
            entry["Type"] = ".rvt";
            entry["Hash"] = text(hash);
            entry["Path"] = text(filePath);
            // The same three tags that the upload form carries as one comma-separated text.
            Json::Value tags(Json::arrayValue);
            tags.append("500000");
            tags.append("ARCHIVAL_PHASE");
            tags.append("BUILDING");
            entry["Tags"] = tags;
            convert["fileList"] = Json::Value(Json::arrayValue);
            convert["fileList"].append(entry);
            QByteArray convertReply;
            // The outcome is not looked at: the record goes to the platform whether or not the
            // conversion request succeeded.
            postConvertModel(m_settings.zhuZhiJianUrl + QStringLiteral("/api/v1/FileConvert/convert-model"),
                             styled(convert), authorization, convertReply);
        }
        Json::Value record(Json::objectValue);
        // This request carries its token in the JSON body, unlike the attachment uploads, which
        // put theirs in the query.
        record["token"] = text(m_settings.chongQingModelToken);
        record["name"] = text(fileName);
        record["hash"] = text(hash);
        record["path"] = text(filePath);
        record["createduserid"] = text(g->userID);
        record["createdusername"] = text(g->displayName);
        record["type"] = "rvt";
        record["projectid"] = text(projectId);
        record["unitprojectid"] = text(unitProjectId);
        // Type 3 rows are described by their zy_type, and type 4, the only other type the query
        // lets through, by a name taken from the file name. The address below is chosen by the
        // same test, so the two have to stay in step.
        if (attachType == 3)
            record["zytype"] = text(QString::number(row.asInteger(QStringLiteral("zy_type"))));
        else
            record["customname"] = text(extractFileNameOnly(fileName));
        record["modelgroupid"] = text(hash);
        const QString infoUrl = m_settings.chongQingUrl
                                + (attachType == 3 ? QStringLiteral("/ConstructionAcceptance/zyvModelFileInfoUpload.do")
                                                   : QStringLiteral("/ConstructionAcceptance/zyvSiteLayoutUpload.do"));
        QByteArray infoReply;
        // Sent only once the platform has the file's information.
        if (postPlatform(infoUrl, styled(record), infoReply) == 0)
            row.setAsInteger(QStringLiteral("upload_state"), 2);
    }
    return QString();
}

// Sends the file as one form and hands out the id and path from the reply. True means the request
// succeeded; a reply without an "item" still gives true, with both outputs unchanged.
bool SyncChongQingData::uploadFileChunk(const QString &url, const QMap<QString, QString> &fields, const QString &path,
                                        const QString &authorization, QString &fileId, QString &filePath)
{
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return false;
    }
    const std::unique_ptr<QHttpMultiPart> form(fileForm("Chunk", file, fields));
    // Content-Type is left out of these headers because a form's type has to name the boundary,
    // which only the form knows.
    const HttpHeaders headers{{"Authorization", authorization.toUtf8()},
                              {"ProjectId", base64Encode(projectId.toLocal8Bit()).toLatin1()}};
    QByteArray reply;
    if (sendToPlatform("POST", url, headers, QByteArray(), reply, form.get()) != 0)
        return false;
    readItem(reply, fileId, filePath);
    return true;
}

bool SyncChongQingData::synchronousFile(const QString &url, const QString &hash, const QString &authorization,
                                        QString &fileId, QString &filePath)
{
    // Holds no file and is sent before the function returns, so it can live on the stack.
    QHttpMultiPart form(QHttpMultiPart::FormDataType);
    form.append(fieldPart(QStringLiteral("Hash"), hash, true));
    const HttpHeaders headers{{"Authorization", authorization.toUtf8()},
                              {"ProjectId", base64Encode(projectId.toLocal8Bit()).toLatin1()}};
    QByteArray reply;
    if (sendToPlatform("POST", url, headers, QByteArray(), reply, &form) != 0)
        return false;
    readItem(reply, fileId, filePath);
    return true;
}

// The body is the finished JSON text; true only when the service accepted it.
bool SyncChongQingData::postConvertModel(const QString &url, const QByteArray &body, const QString &authorization,
                                         QByteArray &replyBody)
{
    const HttpHeaders headers{{"Content-Type", "application/json"},
                              {"Authorization", authorization.toUtf8()},
                              {"ProjectId", base64Encode(projectId.toLocal8Bit()).toLatin1()}};
    return sendToPlatform("POST", url, headers, body, replyBody) == 0;
}

// --- Refresh from the collaboration service ---

void SyncChongQingData::refresh()
{
    // The three parts do not depend on each other: one that cannot reach the service returns
    // quietly and the next still runs.
    refreshPlanAttachments();
    refreshDangerAttachments();
    refreshSchedule();
}

namespace {

// tail starts with a slash. With no open project the id would be empty, but the refresh methods
// return on their null table before they build an address.
QString projectUrl(const QString &tail)
{
    const Global *g = Singleton<Global>::instance();
    MirelProject *project = MirelProject::instance();
    return g->cloudDomain + QStringLiteral("/orvendi-mirel/api/mirel-service/v4/projects/")
           + (project ? project->projectIdText() : QString()) + tail;
}

// Anything but an object with a "data" array gives an empty array, so the callers' loops simply do
// not run.
QJsonArray replyData(const QByteArray &reply)
{
    return QJsonDocument::fromJson(reply).object().value(QStringLiteral("data")).toArray();
}

// Existing record ids and file ids of the attachment table.
struct KnownAttachments
{
    // Reads every row whatever its attach_type, so an attachment stored under one type is not
    // added again under another.
    explicit KnownAttachments(const QVTTable &table)
    {
        const QVTRecordList all = table.createRecordList();
        for (int i = 0; i < all.count(); ++i) {
            ids.insert(all.at(i).id64());
            fileIds.insert(all.at(i).asString(QStringLiteral("file_id")));
        }
    }
    // Either match is enough: the same record id, or the same file under a new record id.
    bool known(quint64 id, const QString &fileId) const { return ids.contains(id) || fileIds.contains(fileId); }
    // Call this for each accepted attachment at once. Collected rows are not in the table yet, so
    // only these sets can catch a repeat within one refresh.
    void add(quint64 id, const QString &fileId)
    {
        ids.insert(id);
        fileIds.insert(fileId);
    }
    QSet<quint64> ids;
    QSet<QString> fileIds;
};

QVTRecord attachmentRow(QVTTable &table, quint64 id, const QString &name, const QString &fileId, const QString &url,
                        int attachType)
{
    // Only fills the record; the caller gathers such rows and appends them to the table together.
    QVTRecord row = table.newRecord();
    row.setID64(id);
    row.setAsString(QStringLiteral("file_name"), name);
    row.setAsString(QStringLiteral("file_id"), fileId);
    row.setAsString(QStringLiteral("url"), url);
    row.setAsInteger(QStringLiteral("attach_type"), attachType);
    return row;
}

} // namespace

// Adds attachments the table does not know yet. Existing rows are neither updated nor removed, so
// their upload_state survives a refresh.
void SyncChongQingData::refreshPlanAttachments()
{
    QVTTable table = projectTable(kAttachTable);
    if (table.isNull())
        return;
    ProgressScope progress(QStringLiteral("正在更新方案附件(1/3)..."), 3);
    progress.advance();
    QByteArray reply;
    NetworkDataServer server;
    if (server.get(reply, projectUrl(QStringLiteral("/schemeManage/attaches"))) != 0)
        return;
    KnownAttachments known(table);
    QSet<QString> seenFileIds;
    QVTRecordList rows;
    for (const QJsonValue &value : replyData(reply)) {
        const QJsonObject e = value.toObject();
        const QString idText = valueText(e.value(QStringLiteral("id")));
        const QString fileId = valueText(e.value(QStringLiteral("fileId")));
        bool ok = false;
        const quint64 id = idText.toULongLong(&ok);
        // An entry is dropped if its id is not an unsigned number or if it is already known. When
        // ids 10 and 11 share one fileId, only 10 is added.
        if (!ok || seenFileIds.contains(fileId) || known.known(id, fileId))
            continue;
        seenFileIds.insert(fileId);
        known.add(id, fileId);
        rows.add(attachmentRow(table, id, valueText(e.value(QStringLiteral("fileName"))), fileId,
                               valueText(e.value(QStringLiteral("downloadUrl"))), 1));
    }
    if (rows.count() > 0)
        table.append(rows);
}

// Authorises with the signed-in user's token, read anew on each call, and names the tenant. As in
// sendToPlatform, 0 means success and an answer that is not ok counts as a timeout.
int SyncChongQingData::getJson(const QString &url, QByteArray &reply)
{
    const Global *g = Singleton<Global>::instance();
    HttpCall call;
    call.url = url;
    NetworkDataServer::applyDeadlines(call);
    call.headers = {{"Authorization", g->accessToken().toLocal8Bit()},
                    {"Content-Type", "application/json"},
                    {"x-tenant-id", g->tenantID.toLocal8Bit()}};
    const HttpResult result = HttpRequest::send(call);
    reply = result.body;
    if (result.error != 0)
        return result.error;
    return result.ok() ? 0 : int(QNetworkReply::TimeoutError);
}

// Works in two levels: the list gives project ids, and one further request per id gives that
// project's attachments.
void SyncChongQingData::refreshDangerAttachments()
{
    QVTTable table = projectTable(kAttachTable);
    if (table.isNull())
        return;
    ProgressScope progress(QStringLiteral("正在更新危大工程附件(2/3)..."), 3);
    // Advanced twice so that the bar stands at 2 of 3, as the prompt says.
    progress.advance();
    progress.advance();
    const QString listUrl = projectUrl(QStringLiteral("/integration/safety/dangerousBigProject"));
    QByteArray reply;
    QStringList ids;
    if (getJson(listUrl, reply) == 0) {
        for (const QJsonValue &value : replyData(reply))
            ids.append(valueText(value.toObject().value(QStringLiteral("id"))));
    }
    // All four lists end up as attach_type 2 rows; which list an attachment came from is not kept.
    static const char *const arrays[] = {"safetyTechnologyDisclosureAttachments",
                                         "specialSafetyConstructionPlanAttachments", "expertArgumentationAttachments",
                                         "specialConstructionPlanAttachments"};
    // Built once for all projects and extended as rows are accepted, so an attachment listed in
    // two of the arrays or under two projects is stored once.
    KnownAttachments known(table);
    for (const QString &projectItem : ids) {
        // The id goes into the path: digits only.
        if (projectItem.isEmpty() || !CloudNames::isPlainId(projectItem))
            continue;
        QByteArray resource;
        // A project whose details cannot be fetched is passed over, and the others are still read.
        if (getJson(listUrl + QStringLiteral("/resource/") + projectItem, resource) != 0)
            continue;
        const QJsonObject data = QJsonDocument::fromJson(resource).object().value(QStringLiteral("data")).toObject();
        QVTRecordList rows;
        for (const char *array : arrays) {
            for (const QJsonValue &value : data.value(QLatin1String(array)).toArray()) {
                const QJsonObject e = value.toObject();
                const QString idText = valueText(e.value(QStringLiteral("id")));
                bool ok = false;
                const quint64 id = idText.toULongLong(&ok);
                // These entries are known by one id, which serves as record id and as file_id
                // alike.
                if (!ok || known.known(id, idText))
                    continue;
                known.add(id, idText);
                rows.add(attachmentRow(table, id, valueText(e.value(QStringLiteral("name"))), idText,
                                       valueText(e.value(QStringLiteral("fileUrl"))), 2));
            }
        }
        // Appended per project, not at the end, so each project's rows are in the table before the
        // next request starts.
        if (rows.count() > 0)
            table.append(rows);
    }
}

// Brings the segments up to date: a new id becomes a row, and a known one is changed only where it
// differs. Segments missing from the reply stay in the table.
void SyncChongQingData::refreshSchedule()
{
    QVTTable table = projectTable(kSegmentTable);
    if (table.isNull())
        return;
    ProgressScope progress(QStringLiteral("正在更新施工进度(3/3)..."), 3);
    progress.advance();
    progress.advance();
    progress.advance();
    QByteArray reply;
    NetworkDataServer server;
    if (server.get(reply, projectUrl(QStringLiteral("/integration/product/weeklyPlan/status"))) != 0)
        return;
    QVTRecordList rows;
    QSet<quint64> added;
    for (const QJsonValue &value : replyData(reply)) {
        const QJsonObject e = value.toObject();
        const QString type = e.value(QStringLiteral("type")).toString();
        // Entries of these types (building, floor, specialty) are left out and never become rows.
        if (type == QStringLiteral("单体") || type == QStringLiteral("楼层") || type == QStringLiteral("专业"))
            continue;
        bool ok = false;
        const quint64 id = valueText(e.value(QStringLiteral("id"))).toULongLong(&ok);
        // Holds the new ids of this reply; findByID64 cannot see them, as their rows are appended
        // only at the end.
        if (!ok || added.contains(id))
            continue;
        const QString name = e.value(QStringLiteral("name")).toString();
        const int state = e.value(QStringLiteral("completeStatus")).toInt();
        QVTRecord row = table.findByID64(id);
        if (!row.isNull()) {
            // Only a real change sets the row back to pending. A segment sent with work_state 1
            // that now reports 2 goes out again; one that still reports 1 under the same name
            // keeps upload_state 2 and is not resent.
            if (row.asInteger(QStringLiteral("work_state")) != state || row.asString(QStringLiteral("name")) != name) {
                row.setAsString(QStringLiteral("name"), name);
                row.setAsInteger(QStringLiteral("work_state"), state);
                row.setAsInteger(QStringLiteral("upload_state"), 1);
            }
            continue;
        }
        QVTRecord fresh = table.newRecord();
        fresh.setID64(id);
        fresh.setAsString(QStringLiteral("name"), name);
        fresh.setAsInteger(QStringLiteral("work_state"), state);
        rows.add(fresh);
        added.insert(id);
    }
    if (rows.count() > 0)
        table.append(rows);
}
