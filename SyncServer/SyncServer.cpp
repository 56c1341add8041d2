/*
 * Connects the project code to the sync engine and runs the enterprise-mode sync. The constructor
 * installs callbacks in ProjectHooks and the destructor takes them out again. Enterprise update
 * and commit walk a fixed list of table kinds, create one process object per kind and stop at the
 * first failure, whose error becomes m_lastError. The update check instead compares the local
 * revisions with those the client fetches and leaves m_lastError alone.
 */
#include "SyncServer.h"

#include "MergeERPNodeModeFlieHistoryTable.h"
#include "MergePlanSegmentRelation.h"
#include "SyncMirelProjectERP.h"
#include "SyncNodeModeFlieERP.h"
#include "SyncNodeModeFlieHistory.h"
#include "SyncErrorLog.h"
#include "SyncNodeModelCatalogERP.h"
#include "SyncQuillonERP.h"
#include "SyncUserAnimationERP.h"

#include <ConsultForMirelDataServer.h>
#include <ProjectHooks.h>
#include <Global.h>
#include <ZYVProgressBar.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <WinTitleWidget.h>

#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Shows the text and advances the bar by one step; without a progress bar it does nothing.
void describe(const QString &text)
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get()) {
        bar->SetDescription(text.toStdWString().c_str());
        bar->GotoNextPos();
    }
}

using KindMaker = std::function<std::shared_ptr<SyncProcessERP>()>;

// Returns a maker instead of an object, so a process is built only when its turn comes. The object
// gets no QObject parent because the shared pointer owns it.
template <class Kind>
KindMaker kind()
{
    return [] { return std::make_shared<Kind>(nullptr); };
}

} // namespace

template <>
SyncServer *Singleton<SyncServer>::m_psInstance = nullptr;

// Most of the hooks capture this object, so they may only stay installed while it lives. The
// consultation object is borrowed, whereas the client is owned.
SyncServer::SyncServer()
{
    m_client = new NetworkDataServer(this);
    m_consult = ConsultForMirelDataServer::instance();
    // The upgrade of an older project fills the plan tasks' codes from the
    // relations it already has.
    ProjectHooks::deriveScheduleCustomerCodes = [] {
        SyncUpdateMerge::MergePlanSegmentRelation merger(nullptr);
        merger.refreshPlanCustomerCodes();
    };
    // The project's update, its failures before the cloud update and its
    // consultation model go through the sync engine.
    ProjectHooks::updateFromCloud = [this](bool enterprise) {
        // Cleared first, so that an earlier failure is not reported as the result of this run.
        m_lastError = nullptr;
        if (enterprise)
            updateEnterprise();
        else
            update();
        // An empty string tells the caller that the update succeeded. An error without a message
        // therefore returns its type name, or the failure would pass for success.
        if (!m_lastError)
            return QString();
        return m_lastError->message().isEmpty() ? m_lastError->typeName() : m_lastError->message();
    };
    // Records a failure that happened outside the engine, so that lastError() reports it like one
    // of its own.
    ProjectHooks::reportUpdateFailure = [this](const QString &message) {
        m_lastError = SyncErrorLog::instance()->addNetworkError(QString(), 0, message, QStringLiteral("SyncServer\\SyncServer"), __LINE__);
    };
    ProjectHooks::setConsultModel = [this](const QVTModel &model) { setConsultModel(model); };
    ProjectHooks::saveConsultModel = [this](QString *error) { return saveConsultModel(error); };
}

// The hooks go first: a call after this point would reach a destroyed object. Deleting the client
// by hand also removes it from the QObject children, so it is not deleted twice.
SyncServer::~SyncServer()
{
    ProjectHooks::deriveScheduleCustomerCodes = nullptr;
    ProjectHooks::updateFromCloud = nullptr;
    ProjectHooks::reportUpdateFailure = nullptr;
    ProjectHooks::setConsultModel = nullptr;
    ProjectHooks::saveConsultModel = nullptr;
    m_consult = nullptr;
    delete m_client;
    m_client = nullptr;
}

// The base class has to be named here, as a plain instance() would call this method again without
// end.
SyncServer *SyncServer::instance()
{
    return Singleton<SyncServer>::instance();
}

// A missing table gives an empty map, just as an empty table does; changedRevisions() then finds
// nothing to update.
QMap<QString, LocalTableRevision> SyncServer::localRevisions()
{
    QMap<QString, LocalTableRevision> revisions;
    const QVTTable table = MirelProject::instance()->table(QStringLiteral("table_revision"));
    if (table.isNull())
        return revisions;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord record = table.records(i);
        LocalTableRevision revision;
        revision.tableName = record.asString(QStringLiteral("table_name"));
        revision.currentRevision = record.asInt64(QStringLiteral("current_revision"));
        revision.maxRecordRevision = record.asInt64(QStringLiteral("max_record_revision"));
        revisions.insert(revision.tableName, revision);
    }
    return revisions;
}

// With local revision 5 and server revision 8 the table is listed with both numbers; at 8 against
// 8, or with the local one ahead, it is skipped. The result keeps the server's order.
QList<TableUpdateEntry> SyncServer::changedRevisions(const QList<ServerTableRevision> &server,
                                                     const QMap<QString, LocalTableRevision> &local) const
{
    QList<TableUpdateEntry> changed;
    for (const ServerTableRevision &entry : server) {
        const auto found = local.constFind(entry.tableName);
        if (found == local.constEnd() || found->currentRevision >= entry.currentRevision)
            continue;
        TableUpdateEntry update;
        update.tableName = entry.tableName;
        update.tableRevision = found->currentRevision;
        update.serverRevision = entry.currentRevision;
        update.maxRecordRevision = found->maxRecordRevision;
        changed.append(update);
    }
    return changed;
}

QList<TableUpdateEntry> SyncServer::changedTables()
{
    // Offline (no collaboration service installed) there is nothing to ask.
    if (!MirelProject::instance()->isLoaded()
        || QUrl(NetworkDataServer::collaborationServiceUrl(), QUrl::TolerantMode).host().isEmpty())
        return {};
    // The client's error is cleared before and after the request, so a failed check is not taken
    // for a failed update later. The call's result is not tested: a list left empty simply yields
    // no changes.
    m_client->setLastError(nullptr);
    const QMap<QString, LocalTableRevision> local = localRevisions();
    QList<ServerTableRevision> server;
    m_client->tableRevisions(server);
    const QList<TableUpdateEntry> changed = changedRevisions(server, local);
    m_client->setLastError(nullptr);
    return changed;
}

// Without a title bar the revision request is not made at all.
void SyncServer::refreshUpdateIcon(WinTitleWidget *title)
{
    if (title)
        title->setUpdateIcon(!changedTables().isEmpty());
}

// The project information comes first because its version check can end the update before any
// other table is merged. There is no rollback: if the third kind fails, the first two stay merged.
// sigEndUpdate is sent only after full success.
bool SyncServer::updateEnterprise()
{
    m_lastError = nullptr;
    const QList<QPair<QString, KindMaker>> kinds{
        {QStringLiteral("正在更新工程信息数据..."), kind<SyncMirelProjectERP>()},
        {QStringLiteral("正在更新节点模型目录数据..."), kind<SyncNodeModelCatalogERP>()},
        {QStringLiteral("正在更新节点模型文件数据..."), kind<SyncNodeModeFlieERP>()},
        {QStringLiteral("正在更新工序动画数据..."), kind<SyncQuillonERP>()},
        {QStringLiteral("正在更新组合动画数据..."), kind<SyncUserAnimationERP>()}};
    // Holds each process until the method returns, so the failed one is still alive when its error
    // is read.
    QList<std::shared_ptr<SyncProcessERP>> processes;
    for (const auto &entry : kinds) {
        // The description only: the window is not advanced.
        if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
            bar->SetDescription(entry.first.toStdWString().c_str());
        processes.append(entry.second());
        if (!processes.last()->update()) {
            m_lastError = processes.last()->lastError();
            return false;
        }
    }
    // Runs after the node-model tables have been updated and gets a null value, as no listing is
    // downloaded for it. Its outcome does not change the result of the update.
    SyncUpdateMerge::MergeERPNodeModeFlieHistoryTable history(nullptr);
    history.mergeData(Json::Value());
    emit sigEndUpdate();
    return true;
}

// The node-model catalogue and files are absent because they are never uploaded. Each kind clears
// its own change-log rows on success, so a later failure does not undo the earlier commits.
bool SyncServer::commitEnterprise()
{
    m_lastError = nullptr;
    const QList<QPair<QString, KindMaker>> kinds{
        {QStringLiteral("正在提交项目信息..."), kind<SyncMirelProjectERP>()},
        {QStringLiteral("正在提交工艺动画..."), kind<SyncQuillonERP>()},
        {QStringLiteral("正在提交用户动画..."), kind<SyncUserAnimationERP>()}};
    for (const auto &entry : kinds) {
        describe(entry.first);
        const std::shared_ptr<SyncProcessERP> process = entry.second();
        if (!process->commit()) {
            m_lastError = process->lastError();
            return false;
        }
    }
    return true;
}

// A success leaves an older m_lastError in place, so callers should go by the return value.
bool SyncServer::updateNodeModelHistory()
{
    SyncNodeModeFlieHistory history(nullptr);
    if (history.update())
        return true;
    m_lastError = history.lastError();
    return false;
}
