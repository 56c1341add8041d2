#pragma once
// The cloud every cloud test talks to: the product service under
// "<base>mirel/" and the collaboration service under "<base>collab/" on a
// LoopbackHttpServer, with their state in one SQLite file per server:
// rows per org, project and table (creation and change revisions and a
// deleted mark), table revisions, files with their MD5 and async tasks.
// Each service checks the headers its clients must send.
//
// Canned replies and faults of the LoopbackHttpServer override a route
// for one target. When the test has failed, the SQLite file is kept under
// the test artifacts.
#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <json/value.h>

namespace testsupport {

class CloudTestServer
{
public:
    CloudTestServer();
    ~CloudTestServer();
    CloudTestServer(const CloudTestServer &) = delete;
    CloudTestServer &operator=(const CloudTestServer &) = delete;

    LoopbackHttpServer &http() { return m_http; }
    QString baseUrl() const { return m_http.baseUrl(); }
    QString mirelBase() const { return baseUrl() + QStringLiteral("mirel/"); }
    QString collaborationBase() const { return baseUrl() + QStringLiteral("collab/"); }
    QString databasePath() const { return m_path; }

    // What the services expect in "Authorization" and "x-tenant-id".
    void setCredentials(const QString &token, const QString &tenant);
    quint64 org() const { return m_org; }

    // --- the store ---
    // Puts a row (a JSON object with "id") into a table of a project, as a
    // client's upload would; returns the table's new revision.
    qint64 putRow(quint64 project, const QString &table, const Json::Value &row, quint64 fileId = 0);
    qint64 deleteRow(quint64 project, const QString &table, const QString &id, quint64 fileId = 0);
    // The rows not deleted, in id order.
    QList<Json::Value> rows(quint64 project, const QString &table, quint64 fileId = 0) const;
    qint64 tableRevision(quint64 project, const QString &table) const;
    // The data version of an enterprise project ("pcDbVersion"); -1 when none.
    qint64 projectVersion(quint64 project) const;
    void setProjectVersion(quint64 project, qint64 version);
    // Files by id with their MD5 in hex.
    void putFile(const QString &id, const QString &name, const QByteArray &bytes);
    QString fileMd5(const QString &id) const;
    // Async tasks: a status per poll, the last one repeating.
    void putTask(const QString &id, const QStringList &statuses, const QByteArray &result);
    QString taskStatus(const QString &id);

    // --- the collaboration service's table sync ---
    // Polls a submission answers "running" (a download "processing")
    // before its outcome.
    void setPendingPolls(int polls) { m_pendingPolls = qMax(0, polls); }
    // The tasks of the n-th upload (from 1) report "failed"; 0 for none.
    void setFailingUpload(int n) { m_failingUpload = n; }
    // Downloads of more rows than this come as a "JSONFILE" archive.
    void setArchiveThreshold(int rows) { m_archiveThreshold = rows; }
    int uploadCount() const { return m_uploads; }
    int timerTasks() const { return m_timerTasks; }
    // The document store refuses every upload (HTTP 500).
    void setRefuseFileUploads(bool on) { m_refuseFileUploads = on; }

    // --- integration data of the product service ---
    // The rows of one list of a project: "quality", "safety" (paged by
    // "pageNum"), "marks", "blueprintProblem" (paged by "currentPage"),
    // "blueprintCategory", "blueprintMajor", "blueprintForm",
    // "disclosureCategory", "disclosure", "nodeModel", "projectFile",
    // "schemeLevel", "scheme", "schemeAttaches".
    void putIntegrationList(quint64 project, const QString &list, const Json::Value &rows);
    // The organisation's users ("users/orgs/{org}/list").
    void putOrgUsers(const Json::Value &users);
    // Refresh requests received: "quality", "safety", "product" (the production plan).
    int refreshes(const QString &what) const { return m_refreshes.value(what); }
    void setFailPlanRefresh(bool on) { m_failPlanRefresh = on; }

    // --- cost data ---
    // A bill file of a project with the types of its options.
    void putBillFile(quint64 project, quint64 fileId, const QList<int> &types);
    // Rows per page of "cost/pull".
    void setCostPageSize(int rows) { m_costPageSize = qMax(1, rows); }

    // --- the CSV import service ---
    // The status request answers "running" that many times, then done; a
    // failure code (not 0) ends the polls with that code and message.
    void setImportStatus(int runningPolls, int failCode = 0, const QString &failMessage = QString());
    // The last archive received, kept as a file beside the store.
    QString importedArchivePath() const { return m_archivePath; }
    // The rows of an imported CSV file (header first), cells unquoted.
    QList<QStringList> importedCsv(const QString &fileName) const;
    QStringList importedFiles() const;

private:
    void addRoutes();
    void addImportRoutes();
    void addIntegrationRoutes();
    Json::Value integrationList(quint64 project, const QString &list) const;
    bool productHeadersOk(const LoopbackHttpServer::Request &request) const;
    LoopbackHttpServer::Reply importArchive(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply importStatus(const LoopbackHttpServer::Request &request);
    bool enterpriseHeadersOk(const LoopbackHttpServer::Request &request) const;
    bool collaborationHeadersOk(const LoopbackHttpServer::Request &request) const;
    LoopbackHttpServer::Reply listing(const LoopbackHttpServer::Request &request, const QString &table);
    LoopbackHttpServer::Reply upload(const LoopbackHttpServer::Request &request, const QString &table);
    LoopbackHttpServer::Reply costMetadata(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply costRevisions(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply costPull(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply commonUpload(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply submitStatus(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply revisionsFull(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply downloadStart(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Reply downloadResult(const LoopbackHttpServer::Request &request);
    Json::Value changedRows(const QString &table, qint64 since);
    qint64 bumpRevision(quint64 project, const QString &table);
    void exec(const QString &statement, const QVariantList &values = {}) const;

    LoopbackHttpServer m_http;
    QString m_connection;
    QString m_path;
    QString m_token = QStringLiteral("Bearer cloud-test-token");
    QString m_tenant = QStringLiteral("7");
    quint64 m_org = 7;
    int m_costPageSize = 100;
    int m_pendingPolls = 1;
    int m_failingUpload = 0;
    int m_uploads = 0;
    int m_timerTasks = 0;
    bool m_refuseFileUploads = false;
    int m_archiveThreshold = 1 << 30;
    QString m_archivePath;
    QMap<QString, int> m_refreshes;
    bool m_failPlanRefresh = false;
    int m_importRunning = 0;
    int m_importFailCode = 0;
    QString m_importFailMessage;
};

} // namespace testsupport
