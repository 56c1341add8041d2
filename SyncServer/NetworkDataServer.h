#pragma once
// The blocking REST client of the cloud services. Each primitive sends one
// request with its own fixed header set, waits for the reply in a local
// event loop (events keep being processed) and turns a failure into a sync
// error, which becomes the client's last error. Transfers of many files run
// as tasks on the client's own task scheduler; the first failing task
// cancels the rest and its error stays the last error.
//
// Requests follow the program's HTTP rules (HttpRequest): the authorization
// goes only to configured service hosts, redirects are followed only where
// safe, and the peer may not stay silent longer than the transfer time-out.
#include "SyncError.h"
#include "TablePacket.h"
#include "UploadFileEntry.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>
#include <memory>

#include <json/json.h>

class HttpTask;
struct HttpCall;
class QIODevice;
class QNetworkAccessManager;
class QVTRecordList;
class TaskScheduler;

// One finished server task of a submission.
struct SubmitResult
{
    QString taskId;
    QString tableName;
    qint64 revision = 0;
};

// The packets of table downloads by table name, in download order. Each
// packet keeps its address while a task on another thread fills it.
using TablePacketMap = QMap<QString, QList<std::shared_ptr<TablePacket>>>;

class NetworkDataServer : public QObject
{
    Q_OBJECT

public:
    explicit NetworkDataServer(QObject *parent = nullptr);
    ~NetworkDataServer() override;

    SyncError *lastError() const { return m_lastError; }
    void setLastError(SyncError *error) { m_lastError = error; }

    // Waits in a local event loop for the given seconds.
    void waitSeconds(int seconds);

    // Request primitives: the reply's QNetworkReply::NetworkError (0 = none);
    // the whole reply body lands in `reply` in every case.
    // get mode 0: JSON, 1: octet-stream, other: no Content-Type.
    int get(QByteArray &reply, const QString &url, int mode = 0, bool withAuthorization = true);
    int getWithProjectId(QByteArray &reply, const QString &url, const QString &authorization,
                         const QString &projectId, int mode = 0);
    // post mode 1: octet-stream, other: JSON.
    int post(QByteArray &reply, const QString &url, const QByteArray &body, int mode = 0);
    int postWithTenant(QByteArray &reply, const QString &url, const QByteArray &body, int mode = 0);
    int put(QByteArray &reply, const QString &url, const QByteArray &body);
    int deleteResource(QByteArray &reply, const QString &url);

    // Reads a reply envelope of an operation: true with its "data" when the
    // code is 0. A non-zero code, a body that is no JSON object and a
    // missing or non-numeric code are service-call errors (recorded, and the
    // last error).
    bool readEnvelope(const QByteArray &reply, const QString &url, QJsonValue *data, const QString &sourceFile,
                      int line);

    // Longest silence of a peer before a request fails (60 s).
    static int transferTimeoutMs();
    static void setTransferTimeoutMs(int msecs);
    // The deadline of one request fits its size: requestDeadlineMs (2 min)
    // for what a listing or a row fetch moves, and past it as long as the
    // bytes sent and received average minBytesPerSecond (16 KB/s), so a
    // file that flows goes on while one byte a second ends.
    static int requestDeadlineMs();
    static void setRequestDeadlineMs(int msecs);
    static qint64 minBytesPerSecond();
    static void setMinBytesPerSecond(qint64 bytes);
    // The idle time-out and the deadline above on a call of the cloud.
    static void applyDeadlines(HttpCall &call);
    // GET as get() does, the body written to a new file at path as it
    // arrives (at most HttpRequest::kMaxSunkBodyBytes); the file is there
    // only when the whole body arrived. While the progress window is shown
    // it follows the transfer, and its cancel button ends it
    // (OperationCanceledError).
    int getToFile(const QString &url, const QString &path, int mode = 1, bool withAuthorization = true);
    // The product and collaboration service bases (ending in "/"): the
    // product configuration's unless replaced.
    static QString mirelServiceUrl();
    static QString collaborationServiceUrl();
    static void setServiceBases(const QString &mirel, const QString &collaboration);

    // Interval of the service polls (2 s) and how many polls a wait makes
    // before it gives up with a time-out error (900, half an hour).
    static int pollIntervalMs();
    static void setPollIntervalMs(int msecs);
    static int maxPolls();
    static void setMaxPolls(int polls);

    // --- Model-viewing cloud (hosts and credentials: LumoraSettings) ---
    // The cloud's access token into the user context ("Bearer <token>").
    // Empty on success; otherwise the failed reply's body or the reason,
    // and the previous token stays.
    QString fetchAccessToken();
    // Brings a node model into <project>/NodeModel: a package
    // ("<file id>.qemt") when fileName names one and it unpacks, else the
    // data bag unpacked into the folder named after translateFileId.
    // isPackage tells which. Ids must be plain names.
    bool downloadNodeModel(const QString &translateFileId, const QString &dataBagId, const QString &fileName,
                           bool &isPackage);
    // <project>/NodeModel/<file id>/256.png through the view token.
    bool downloadNodeModelThumbnail(const QString &fileId);
    // Uploads the model file and asks for its translation; fileInfo gets the
    // upload reply's "data" (with "fileId"). Empty on success, else the
    // failed reply's body or the reason.
    QString uploadModelForTranslation(const QString &localPath, Json::Value &fileInfo);
    // Unpacks a downloaded ".qemt" package into the folder named like it
    // without the extension; true when usable. None is installed on this
    // platform, so packages fall back to the data bag.
    using PackageUnpacker = std::function<bool(const QString &packagePath)>;
    static void setPackageUnpacker(const PackageUnpacker &unpacker);

    // --- Other service calls of the product service ---
    bool checkAttachmentNameExist(const QString &filePath, quint64 parentId);
    // The request's network error code; serviceRefused() when the service
    // answered with an error code (exists then stays unchanged).
    int checkNodeModelNameExist(quint64 catalogId, const QString &name, bool &exists);
    static int serviceRefused() { return -1; }
    // Gives the entry a new id, its cloud path, size and upload address.
    bool requestUploadUrl(UploadFileEntry &entry);
    bool orgMembers(QJsonArray &members);
    // Polls until the server's CSV import is done (bounded, see maxPolls).
    bool waitForCsvImport();
    bool createTimerTask(QJsonArray &data);
    // A multipart user name / password login; only over https (or to this
    // computer). The tokens change only when the reply carries them;
    // nothing is logged.
    void formLogin(const QString &url, const QString &userName, const QString &password, QString &accessToken,
                   QString &refreshToken);

    // --- Table revisions and downloads of the collaboration service ---
    bool tableRevisions(QList<TableRevision> &revisions);
    QString tableDownloadUrl() const;
    // One download task per request; success is a null lastError().
    void downloadTables(const QList<TableDownloadRequest *> &requests, TablePacketMap &packets);
    // The zipped row files of "JSONFILE" packets into <project>/ExtractDir/,
    // one archive per packet; success is a null lastError().
    void downloadJsonFiles(TablePacketMap &packets);
    // Where downloadJsonFiles puts the archive of a table's n-th packet
    // (0-based): "<table>.zip", then "<table>-<n>.zip".
    static QString jsonFileArchivePath(const QString &tableName, int index);

    // --- Record files ---
    bool serviceUrls(QString &apiUrl, QString &modelUrl, QString &docUrl);
    void downloadKeyFramePictures(const QVTRecordList &records);
    void downloadRecordAttachments(const QVTRecordList &records);
    // Files that records name by an http(s) "url", when not on disk yet.
    void downloadRecordFiles(const QVTRecordList &records);

    // --- Document-cloud uploads ---
    bool uploadAnimationVideo(const QString &videoPath, quint64 nodeModelId, const QString &nodeModelFileName);
    bool uploadNodeModelFile(quint64 catalogId, const QString &localPath, Json::Value &nodeModelFile);
    // Attachments of synced records: only files inside the project folder
    // are sent, whatever a record names. Success is a null lastError().
    void uploadFeaturePictures(const QVTRecordList &records);
    void uploadRecordFiles(const QVTRecordList &records);
    // Node models edited outside: one upload per node-model history row;
    // the ids of the node-model file rows whose upload was tried go into ids.
    void uploadEditedNodeModels(QVector<quint64> &ids);

    // --- Submissions of the collaboration and product services ---
    bool uploadCommonData(const QByteArray &body, QJsonArray &taskIds);
    bool waitSubmitStatus(const QJsonArray &taskIds, QList<SubmitResult> &results);
    bool importFile(const QByteArray &body);
    bool UpdateProductionPlan();

    // --- Cost data of the collaboration service ---
    // Pulls the bill files, their cost-table revisions and the changed rows
    // page by page into the cost model; true when every step succeeded (or
    // when "VersionType" is 1 and nothing is to be done).
    bool pullCostData();

signals:
    void DownloadDataProgressChanged(QString tableName, qint64 bytesReceived, qint64 bytesTotal);
    void DownloadDataFinished(QString tableName);
    void DownloadDataSuccess(QString tableName);
    void DownloadDataError(QString tableName, SyncError *error);

protected slots:
    void OnDownloadDataProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void OnDownloadDataFinished();
    void OnDownloadDataError(SyncError *error);
    void OnDownloadFileProgressChanged(qint64 bytesReceived, qint64 bytesTotal);
    void OnDownloadFileFinished();
    void OnDownloadFileError(SyncError *error);
    void OnUploadFileProgressChanged(qint64 bytesSent, qint64 bytesTotal);
    void OnUploadFileFinished();
    void OnUploadFileError(SyncError *error);

protected:
    TaskScheduler *taskScheduler() const { return m_scheduler; }
    // Connects the task's notices to the slots of its kind and queues it.
    void queueTask(HttpTask *task);
    // Waits until every queued task has ended; the tasks a cancel dropped
    // from the queue are deleted then.
    void waitForTasks();

private:
    int send(QByteArray &reply, const QByteArray &method, const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers,
             const QByteArray &body, int line, QIODevice *sink = nullptr);
    // GET in JSON mode with the authorization, then the envelope. A
    // transport failure returns false, with a second record of its own
    // (network code, reply body) when asked.
    bool getEnvelope(const QString &url, QJsonValue *data, bool recordTransportFailure, int line);
    // Records a service-call error of this client and makes it the last error.
    SyncError *serviceError(int code, const QString &url, const QString &message, int line);
    void waitPoll();
    // The "data" of a cost reply whose envelope code is 0.
    bool readCostReply(const QByteArray &reply, const QString &url, Json::Value &data, int line);
    void progressStep(const QString &description = QString(), int maximum = 0);
    // The document cloud's attachment address of a cloud path; "" when the
    // service addresses cannot be had.
    bool attachmentBase(QString &base);
    bool uploadHeldFile(UploadFileEntry &entry, const QString &tableName, const QString &contentType);
    void queueFileDownload(const QString &url, bool withHeaders, const QString &path, const QString &name);
    void keepFirstError(SyncError *error);
    void forget(QObject *task);
    static bool heldByOperation(const HttpTask *task);

    QNetworkAccessManager *m_manager = nullptr;
    TaskScheduler *m_scheduler = nullptr;
    SyncError *m_lastError = nullptr;
    QList<HttpTask *> m_queued; // queued and not yet finished
};
