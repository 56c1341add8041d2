#pragma once
// The sync engine of the open project: one process-wide object that owns
// the long-lived REST client of the cloud services and keeps the outcome of
// its last commit or update. It also answers whether the cloud holds newer
// table data than the project (the title bar's update icon).
#include "NetworkDataServer.h"
#include "SyncError.h"
#include "TablePacket.h"

#include <Singleton.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVTRecordList.h>
#include <QVTModel.h>
#include <QVTTable.h>

#include <json/value.h>

#include <memory>

class ConsultForMirelDataServer;
class QVTField;
class WinTitleWidget;

// The project's own record of how far it has taken a table over.
struct LocalTableRevision
{
    QString tableName;
    qint64 currentRevision = 0;
    qint64 maxRecordRevision = 0;
};

using ServerTableRevision = TableRevision;
using TableUpdateEntry = TableDownloadRequest;
using TableDataPacket = TablePacket;

// The change-log rows of one commit batch by table name, in log order.
using UploadBatch = QMap<QString, QList<QVTRecord>>;

class SyncServer : public QObject, public Singleton<SyncServer>
{
    Q_OBJECT

public:
    SyncServer();
    ~SyncServer() override;

    static SyncServer *instance();

    NetworkDataServer *client() const { return m_client; }
    SyncError *lastError() const { return m_lastError; }
    void setLastError(SyncError *error) { m_lastError = error; }
    void clearDeletedIds() { m_deletedIds.clear(); }
    const QMap<QString, QSet<quint64>> &deletedIds() const { return m_deletedIds; }

    // The rows of "table_revision" by table name (a later row wins).
    QMap<QString, LocalTableRevision> localRevisions();
    // Tables the server has newer revisions of; tables without a local row
    // are never listed.
    QList<TableUpdateEntry> changedRevisions(const QList<ServerTableRevision> &server,
                                             const QMap<QString, LocalTableRevision> &local) const;
    // The update check: empty without a loaded project or a reachable
    // service; it never leaves an error behind in the client.
    QList<TableUpdateEntry> changedTables();
    // Shows on the title bar whether the cloud holds newer data.
    void refreshUpdateIcon(WinTitleWidget *title);

    // Project mode: cost data, production plan, integration data, the
    // newer tables in download passes, the data-version check, the merge,
    // the change-log purge, the node-model history and the revisions. The
    // outcome for callers is lastError(): set on every failure.
    bool update();
    // Replaces the rows of "project_member" by the organisation's users.
    void refreshProjectMembers();
    // The data-version check of the downloaded "mirel_project" packets:
    // false (with a SystemError) when the server's version is newer.
    bool versionAllowsMerge(const TablePacketMap &packets);
    void setConsultModel(const QVTModel &model);
    bool saveConsultModel(QString *error = nullptr);

    // Enterprise mode: downloads and merges project information, node-model
    // catalogue and files, process and user animations in this order, then
    // rebuilds the node-model history. The first failure ends the update
    // and becomes lastError().
    bool updateEnterprise();
    // Enterprise mode: uploads the changes of project information, process
    // and user animations in this order; the first failure ends it.
    bool commitEnterprise();
    // The project's node-model file history from the product service.
    bool updateNodeModelHistory();

    // Project mode: sends every change-log row in batches (files of new
    // records first) and records the revisions the service reports.
    bool commit();
    // The rows of the given tables only (all tables for an empty list),
    // then the project's timer task.
    bool commitTables(const QStringList &tables);
    bool writeCommittedRevisions(const QList<SubmitResult> &entries);
    static void fieldToJson(const QVTField &field, Json::Value &row);
    static QString toJsonKey(const QString &fieldName);
    // The change-log rows split into batches: the first of 999 rows in
    // project mode, of 1000 otherwise.
    static QList<UploadBatch> makeBatches(const QList<QVTRecord> &rows, bool projectMode);
    // The row object of a change (1 add, 3 delete, else update); a deleted
    // record needs no record.
    static Json::Value uploadRow(const QVTRecord &record, quint64 id, int action, quint64 tenant, quint64 org,
                                 quint64 projectId);
    // The styled JSON body of one batch, its tables in the given order.
    static QByteArray batchBody(const UploadBatch &batch, const QStringList &tableOrder);

    // Merges the downloaded packets table by table, masters first.
    bool mergeTables(const TablePacketMap &packets);
    bool mergeTable(const QString &tableName, const QList<std::shared_ptr<TablePacket>> &packets);
    bool readPackets(const QList<std::shared_ptr<TablePacket>> &packets, QVector<Json::Value> &adds,
                     QVector<Json::Value> &updates, QVector<Json::Value> &deletes);
    QString extractFolder(const QString &zipPath);
    bool mergeInserts(const QString &tableName, QVTTable table, const QVector<Json::Value> &adds);
    bool mergeUpdates(const QString &tableName, QVTTable table, const QVector<Json::Value> &updates);
    void mergeDeletes(const QString &tableName, QVTTable table, const QVector<Json::Value> &deletes);
    static void jsonToRecord(QVTRecord record, const Json::Value &row, bool masterCheck);
    static QString toFieldName(const QString &member);
    bool writeMergedRevisions(const TablePacketMap &packets);

    // Repairs after a merge.
    enum class LinkMode { Insert, Update };
    static void fixDateOrder(QVTRecord record);
    static void removeDuplicateLinks(QVTTable table, const QVTRecordList &records, LinkMode mode);
    static void clearInvalidExpandValues(QVTTable table);
    static void renumberOrderFields(QVTTable table);
    // Adds the missing element rows of tasks related by segment.
    static void relateElementsBySegment();

signals:
    void sigBeginUpdate();
    void sigEndUpdate();
    void sigUpdateZyvViewerData();

private:
    // sigBeginUpdate + sigEndUpdate, when the base data changed the model.
    void emitResetPair();
    // Takes the client's error over (with the reset pair); false when none.
    bool takeClientError();
    void purgeDeletedFromChangeLog();
    bool runNodeModelHistory();
    bool commitRows(const QList<QVTRecord> &rows, bool projectMode, const QSet<QString> &fileTables);

    NetworkDataServer *m_client = nullptr;
    SyncError *m_lastError = nullptr;
    QMap<QString, QSet<quint64>> m_deletedIds;
    ConsultForMirelDataServer *m_consult = nullptr;
};
