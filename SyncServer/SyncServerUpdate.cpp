// The project-mode update from the cloud: cost data, production plan,
// integration data, table downloads in passes, the data-version check, the
// merge, the change-log purge, the node-model history and the revisions.
#include "SyncServer.h"

#include "SyncErrorLog.h"
#include "SyncNodeModeFlieHistory.h"
#include "SyncZyvViewServer.h"

#include <ConsultForMirelDataServer.h>
#include <Global.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ProjectUpgrade.h>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <ScheduleRollUp.h>
#include <ZYVProgressBar.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const char kSource[] = "SyncServer\\SyncServerUpdate";

// Moves the shared progress bar on by one step. Without a bar it does nothing, so the update can
// also run with no bar shown.
void step(const QString &text, bool repaint = false)
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get()) {
        bar->SetDescription(text.toStdWString().c_str());
        bar->GotoNextPos();
        if (repaint)
            bar->repaint();
    }
}

QString text(const Json::Value &value)
{
    // Checks the type before converting, because asString() throws on an array or object. A
    // version sent as a number becomes text too; null, an array or an object gives an empty
    // string, which versionAllowsMerge() takes as no version.
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isIntegral() || value.isDouble())
        return QString::fromStdString(value.asString());
    return QString();
}

} // namespace

// Raises the begin and end signals back to back for exits that never reach the pair around the
// merge, and only when the project asks for a model reset.
void SyncServer::emitResetPair()
{
    if (MirelProject::instance()->needResetModel()) {
        emit sigBeginUpdate();
        emit sigEndUpdate();
    }
}

// Copies a client error into m_lastError and raises the reset pair, so a caller that gets true
// only has to return false.
bool SyncServer::takeClientError()
{
    if (!m_client->lastError())
        return false;
    m_lastError = m_client->lastError();
    emitResetPair();
    return true;
}

void SyncServer::setConsultModel(const QVTModel &model)
{
    if (m_consult)
        m_consult->setModel(model);
}

// Without a consult object there is nothing to save: that counts as success and leaves the error
// text untouched.
bool SyncServer::saveConsultModel(QString *error)
{
    return !m_consult || m_consult->save(error);
}

// Replaces the whole member table with the cloud's list. It returns nothing: failure shows only in
// m_lastError, which update() tests right after the call.
void SyncServer::refreshProjectMembers()
{
    QVTTable members = MirelProject::instance()->table(QStringLiteral("project_member"));
    QJsonArray users;
    m_client->setLastError(nullptr);
    if (!m_client->orgMembers(users)) {
        m_lastError = m_client->lastError();
        return;
    }
    if (members.isNull())
        return;
    // Rows are removed from the end, so no remaining row changes its index. The old members go
    // before the new ones are built, and an empty reply therefore leaves an empty table.
    try {
        while (members.recordCount() > 0)
            members.remove(members.records(members.recordCount() - 1));
        QVTRecordList rows = QVTRecordList::create();
        for (const QJsonValue &user : users) {
            const QJsonObject object = user.toObject();
            QVTRecord row = members.newRecord();
            row.setAsString(QStringLiteral("name"), object.value(QStringLiteral("name")).toString());
            row.setAsString(QStringLiteral("user_cloud_id"), object.value(QStringLiteral("id")).toString());
            rows.add(row);
        }
        if (!rows.isEmpty())
            members.append(rows);
    } catch (const KRVException &e) {
        m_lastError = SyncErrorLog::instance()->addQVTError(QStringLiteral("project_member") + e.message(), kSource, __LINE__);
    }
}

// Refuses the merge only when both versions are known and the server's is the higher. A missing
// packet, row or version on either side lets it go on.
bool SyncServer::versionAllowsMerge(const TablePacketMap &packets)
{
    const auto found = packets.constFind(QStringLiteral("mirel_project"));
    if (found == packets.constEnd() || found->isEmpty())
        return true;
    QVector<Json::Value> adds, updates, deletes;
    if (!readPackets(*found, adds, updates, deletes)) {
        emitResetPair();
        return false;
    }
    // The version is read from the first row of a single block, with adds looked at before
    // updates. Any other number of blocks leaves rows null and the merge allowed.
    const Json::Value *rows = nullptr;
    if (adds.size() == 1)
        rows = &adds.first();
    else if (updates.size() == 1)
        rows = &updates.first();
    if (!rows || !rows->isArray() || rows->empty())
        return true;
    const QString server = text((*rows)[0]["version"]);
    if (server.isEmpty())
        return true;
    const QVTTable info = MirelProject::instance()->table(QStringLiteral("mirel_project"));
    const QString local = info.isNull() || info.recordCount() == 0
                              ? QString()
                              : info.records(0).asString(QStringLiteral("version"));
    // Versions compare by number, part by part: 1.10 is newer than 1.9.
    if (local.isEmpty() || ProjectUpgrade::compareVersions(local, server) >= 0)
        return true;
    // Local 1.9 against server 1.10 ends here, with an error text that closes with "(1.10 > 1.9)";
    // nothing from the packets has been merged yet.
    const QString message = QStringLiteral("服务端数据版本大于本地版本,请重新打开此工程否则将有可能出现崩溃现象!");
    showInformation(message);
    m_lastError = SyncErrorLog::instance()->addSystemError(
        message + QStringLiteral(" (%1 > %2)").arg(server, local), kSource, __LINE__);
    emitResetPair();
    return false;
}

// Removes the change-log rows of records listed in m_deletedIds, which holds the record ids under
// their table names.
void SyncServer::purgeDeletedFromChangeLog()
{
    if (m_deletedIds.isEmpty())
        return;
    const QVTTable log = MirelProject::instance()->table(QStringLiteral("change_log"));
    if (log.isNull())
        return;
    // Names and ids are compared here, so no filter text is built from them.
    QVTRecordList purged = QVTRecordList::create();
    // Matches are gathered first and removed in one batch, since removing during the walk would
    // shift the indexes. Table and id must both match: id 7 deleted in one table leaves a log row
    // for id 7 of another.
    for (int i = 0; i < log.recordCount(); ++i) {
        const QVTRecord row = log.records(i);
        const auto ids = m_deletedIds.constFind(row.asString(QStringLiteral("name")));
        if (ids != m_deletedIds.constEnd() && ids->contains(row.asUInt64(QStringLiteral("record_id"))))
            purged.add(row);
    }
    if (!purged.isEmpty())
        log.model().batchRemoveRecord(purged);
}

bool SyncServer::runNodeModelHistory()
{
    SyncNodeModeFlieHistory history(nullptr);
    if (history.update())
        return true;
    // Falls back to a general error when the history gives none, so a false result comes with
    // m_lastError set.
    m_lastError = history.lastError()
                      ? history.lastError()
                      : SyncErrorLog::instance()->addSystemError(QStringLiteral("节点模型文件历史更新失败"), kSource, __LINE__);
    return false;
}

// Runs the steps strictly in order and returns false at the first one that must not fail. What
// earlier steps have written, such as the member list, is not undone here.
bool SyncServer::update()
{
    MirelProject *project = MirelProject::instance();
    if (project->needResetModel())
        relateElementsBySegment();

    step(QStringLiteral("正在获取成本数据..."));
    m_client->pullCostData();
    clearDeletedIds();
    // Only inside a project folder: an empty one would name a folder of the working directory.
    const QString appDir = Singleton<Global>::instance()->projectAppDir;
    if (!appDir.isEmpty())
        deleteTree(QDir(appDir).filePath(QStringLiteral("ExtractDir/")));
    // Drops an error left by the cost data pull, so that it is not reported as a failure of the
    // production plan.
    m_client->setLastError(nullptr);

    step(QStringLiteral("正在刷新生产计划数据..."));
    if (!m_client->UpdateProductionPlan()) {
        m_lastError = m_client->lastError()
                          ? m_client->lastError()
                          : SyncErrorLog::instance()->addSystemError(QStringLiteral("生产计划刷新失败"), kSource, __LINE__);
        emitResetPair();
        return false;
    }

    step(QStringLiteral("正在获取ZYV集成数据..."));
    try {
        SyncZYVViewSpace::SyncZyvViewServer integration(nullptr);
        integration.run(Global::s_pProgressBar);
    } catch (const KRVException &e) {
        // The pull has rolled its tables back; the update goes on.
        SyncErrorLog::instance()->addQVTError(e.message(), kSource, __LINE__);
    }
    // The consult model has no outside service to be updated from.
    emit sigUpdateZyvViewerData();

    QMap<QString, LocalTableRevision> local = localRevisions();
    step(QStringLiteral("正在下载表Json数据..."), true);
    TablePacketMap packets;
    m_client->setLastError(nullptr);
    // Repeats until no table has moved on during its own download. If a table was listed at
    // revision 12 but its last packet carries 14, local is set to 14 and another pass compares the
    // server's list with that.
    for (bool again = true; again;) {
        again = false;
        QList<ServerTableRevision> server;
        // Gives the client an error if it has none, so takeClientError() has something to take and
        // raises the reset pair.
        if (!m_client->tableRevisions(server)) {
            if (!m_client->lastError())
                m_client->setLastError(
                    SyncErrorLog::instance()->addSystemError(QStringLiteral("获取表版本失败"), kSource, __LINE__));
            takeClientError();
            return false;
        }
        QList<TableUpdateEntry> entries = changedRevisions(server, local);
        // The requests point into entries, so that list must not grow or shrink while they are in
        // use.
        QList<TableDownloadRequest *> requests;
        for (TableUpdateEntry &entry : entries)
            requests.append(&entry);
        if (!requests.isEmpty())
            m_client->downloadTables(requests, packets);
        if (takeClientError())
            return false;
        for (const TableUpdateEntry &entry : entries) {
            const auto list = packets.constFind(entry.tableName);
            // A table that brought no packets keeps its local revision and does not ask for
            // another pass.
            if (list == packets.constEnd() || list->isEmpty() || !list->last())
                continue;
            const qint64 revision = list->last()->tableRevision;
            if (entry.serverRevision < revision)
                again = true;
            // Only this copy in memory is advanced here; writeMergedRevisions() comes after the
            // merge.
            LocalTableRevision &mine = local[entry.tableName];
            mine.tableName = entry.tableName;
            mine.currentRevision = revision;
            mine.maxRecordRevision = revision;
        }
    }

    step(QStringLiteral("正在下载表Json文件..."), true);
    // Runs once after the last pass, so it sees the packets of every pass.
    m_client->downloadJsonFiles(packets);
    if (takeClientError())
        return false;

    refreshProjectMembers();
    if (m_lastError) {
        emitResetPair();
        return false;
    }

    if (!versionAllowsMerge(packets))
        return false;

    // With nothing to merge the node-model history still runs, and its result becomes the result
    // of the update.
    if (packets.isEmpty()) {
        const bool history = runNodeModelHistory();
        emitResetPair();
        return history;
    }

    // From here each way out must emit sigEndUpdate, or listeners would be left inside an open
    // update.
    emit sigBeginUpdate();
    step(QStringLiteral("正在合并到本地数据..."), true);
    if (!mergeTables(packets)) {
        emit sigEndUpdate();
        return false;
    }
    purgeDeletedFromChangeLog();
    const bool history = runNodeModelHistory();
    emit sigEndUpdate();
    if (!history)
        return false;
    // Reached only after both the merge and the history have succeeded, so a failed run does not
    // record these revisions as merged at this point.
    writeMergedRevisions(packets);
    QVector<QString> names;
    for (auto it = packets.constBegin(); it != packets.constEnd(); ++it)
        names.append(it.key());
    GlobalUtils::sortTablesByOrderField(names);
    return true;
}
