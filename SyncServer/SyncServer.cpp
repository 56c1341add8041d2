#include "SyncServer.h"

#include "MergeERPNodeModeFlieHistoryTable.h"
#include "MergePlanSegmentRelation.h"
#include "SyncMirelProjectERP.h"
#include "SyncNodeModeFlieERP.h"
#include "SyncNodeModeFlieHistory.h"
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

void describe(const QString &text)
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get()) {
        bar->SetDescription(text.toStdWString().c_str());
        bar->GotoNextPos();
    }
}

using KindMaker = std::function<std::shared_ptr<SyncProcessERP>()>;

template <class Kind>
KindMaker kind()
{
    return [] { return std::make_shared<Kind>(nullptr); };
}

} // namespace

template <>
SyncServer *Singleton<SyncServer>::m_psInstance = nullptr;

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
}

SyncServer::~SyncServer()
{
    ProjectHooks::deriveScheduleCustomerCodes = nullptr;
    m_consult = nullptr;
    delete m_client;
    m_client = nullptr;
}

SyncServer *SyncServer::instance()
{
    return Singleton<SyncServer>::instance();
}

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
    m_client->setLastError(nullptr);
    const QMap<QString, LocalTableRevision> local = localRevisions();
    QList<ServerTableRevision> server;
    m_client->tableRevisions(server);
    const QList<TableUpdateEntry> changed = changedRevisions(server, local);
    m_client->setLastError(nullptr);
    return changed;
}

void SyncServer::refreshUpdateIcon(WinTitleWidget *title)
{
    if (title)
        title->setUpdateIcon(!changedTables().isEmpty());
}

bool SyncServer::updateEnterprise()
{
    m_lastError = nullptr;
    const QList<QPair<QString, KindMaker>> kinds{
        {QStringLiteral("正在更新项目信息..."), kind<SyncMirelProjectERP>()},
        {QStringLiteral("正在更新节点模型目录..."), kind<SyncNodeModelCatalogERP>()},
        {QStringLiteral("正在更新节点模型文件..."), kind<SyncNodeModeFlieERP>()},
        {QStringLiteral("正在更新工艺动画..."), kind<SyncQuillonERP>()},
        {QStringLiteral("正在更新用户动画..."), kind<SyncUserAnimationERP>()}};
    for (const auto &entry : kinds) {
        describe(entry.first);
        const std::shared_ptr<SyncProcessERP> process = entry.second();
        if (!process->update()) {
            m_lastError = process->lastError();
            return false;
        }
    }
    SyncUpdateMerge::MergeERPNodeModeFlieHistoryTable history(nullptr);
    history.mergeData(Json::Value());
    return true;
}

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

bool SyncServer::updateNodeModelHistory()
{
    SyncNodeModeFlieHistory history(nullptr);
    if (history.update())
        return true;
    m_lastError = history.lastError();
    return false;
}
