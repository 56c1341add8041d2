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

class ConsultForMirelDataServer;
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

signals:
    void sigBeginUpdate();
    void sigEndUpdate();
    void sigUpdateZyvViewerData();

private:
    NetworkDataServer *m_client = nullptr;
    SyncError *m_lastError = nullptr;
    QMap<QString, QSet<quint64>> m_deletedIds;
    ConsultForMirelDataServer *m_consult = nullptr;
};
