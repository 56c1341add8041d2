// The merge of downloaded rows into the project, table by table, on the
// one table-merge core.
#include "SyncServer.h"

#include "MergePlanSegmentRelation.h"
#include "MergeTable.h"
#include "SyncErrorLog.h"
#include "UploadSyncERPTable.h"

#include <KRVException.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>
#include <QVTModel.h>

#include <json/value.h>

namespace {

// Merges downloaded packets into the project's tables. mergeTables sorts the tables and runs
// mergeTable on each, which reads the packets into inserts, updates and deletes and applies them
// in that order, with a fresh MergeTable for each step. Files of merged rows are fetched through
// m_client, and a failure ends the run with false and a reason in m_lastError.
// writeMergedRevisions does not look at how the merge went, so it belongs after a mergeTables that
// returned true.
const char kSource[] = "SyncServer\\SyncServerMerge";

// The pointers are borrowed: the shared packets must outlive the result. A null packet stays in
// the list as a null.
QList<TablePacket *> plainPackets(const QList<std::shared_ptr<TablePacket>> &packets)
{
    QList<TablePacket *> plain;
    for (const auto &packet : packets)
        plain.append(packet.get());
    return plain;
}

} // namespace

QString SyncServer::toFieldName(const QString &member)
{
    return camelToSnake(member);
}

void SyncServer::jsonToRecord(QVTRecord record, const Json::Value &row, bool masterCheck)
{
    if (record.isNull())
        return;
    SyncUpdateMerge::MergeTable merger(record.table().name());
    merger.applyJsonToRecord(record, row, masterCheck);
}

QString SyncServer::extractFolder(const QString &zipPath)
{
    return SyncUpdateMerge::MergeTable(QString()).extractDir(zipPath);
}

// The table name is that of the first packet, so the packets of one call should belong to one
// table. Unlike mergeTable, this does not ask the reader to take the rows.
bool SyncServer::readPackets(const QList<std::shared_ptr<TablePacket>> &packets, QVector<Json::Value> &adds,
                             QVector<Json::Value> &updates, QVector<Json::Value> &deletes)
{
    SyncUpdateMerge::MergeTable reader(packets.isEmpty() || !packets.first() ? QString() : packets.first()->tableName);
    if (reader.readPackets(plainPackets(packets), adds, updates, deletes))
        return true;
    m_lastError = reader.lastError();
    return false;
}

// Files are fetched for the rows that were appended, and the outcome of the fetch does not affect
// the return value.
bool SyncServer::mergeInserts(const QString &tableName, QVTTable table, const QVector<Json::Value> &adds)
{
    Q_UNUSED(table);
    SyncUpdateMerge::MergeTable merger(tableName);
    if (!merger.insertRecords(adds)) {
        m_lastError = merger.lastError();
        return false;
    }
    const QVTRecordList appended = merger.appendedRecords();
    if (appended.isEmpty())
        return true;
    if (tableName == QLatin1String("max3d_file") || tableName == QLatin1String("craft_report"))
        m_client->downloadRecordAttachments(appended);
    else if (tableName == QLatin1String("feature_animation"))
        m_client->downloadKeyFramePictures(appended);
    return true;
}

// Turns the master check on, which mergeInserts leaves unset. The return value is true in every
// case; an exception passes through to mergeTable.
bool SyncServer::mergeUpdates(const QString &tableName, QVTTable table, const QVector<Json::Value> &updates)
{
    Q_UNUSED(table);
    SyncUpdateMerge::MergeTable merger(tableName);
    merger.setMasterCheck(true);
    merger.updateRecords(updates);
    if (tableName == QLatin1String("feature_animation") && !merger.updatedRecords().isEmpty())
        m_client->downloadKeyFramePictures(merger.updatedRecords());
    return true;
}

void SyncServer::mergeDeletes(const QString &tableName, QVTTable table, const QVector<Json::Value> &deletes)
{
    Q_UNUSED(table);
    SyncUpdateMerge::MergeTable merger(tableName);
    // The table's entry in m_deletedIds is created on first use and outlives this call; the
    // plan_segment_relation merger is handed its own entry from the same map.
    merger.removeRecords(merger.collectDeletedRecords(deletes, m_deletedIds[tableName]));
}

// Inserts come before updates and deletes, so a later step can find a row that the same packets
// add. A table the project lacks counts as done. plan_segment_relation goes through its own merger
// and takes no part in these steps.
bool SyncServer::mergeTable(const QString &tableName, const QList<std::shared_ptr<TablePacket>> &packets)
{
    if (tableName == QLatin1String("plan_segment_relation")) {
        SyncUpdateMerge::MergePlanSegmentRelation merger(m_client);
        if (!merger.merge(packets, m_deletedIds[tableName])) {
            m_lastError = merger.lastError();
            return false;
        }
        merger.refreshPlanCustomerCodes();
        return true;
    }
    QVector<Json::Value> adds, updates, deletes;
    {
        // The packets are done with once merged: their rows are moved, not copied.
        SyncUpdateMerge::MergeTable reader(tableName);
        reader.setTakeRows(true);
        if (!reader.readPackets(plainPackets(packets), adds, updates, deletes)) {
            m_lastError = reader.lastError();
            return false;
        }
    }
    const QVTTable table = MirelProject::instance()->table(tableName);
    if (table.isNull())
        return true;
    try {
        // A table whose new rows could not be appended keeps its revision.
        if (!adds.isEmpty() && !mergeInserts(tableName, table, adds))
            return false;
        if (!updates.isEmpty())
            mergeUpdates(tableName, table, updates);
        if (!deletes.isEmpty())
            mergeDeletes(tableName, table, deletes);
        // Links and relations derived from the schedule may no longer hold once its rows have
        // changed; packets without rows leave them in place.
        if (tableName == QLatin1String("schedule") && !(adds.isEmpty() && updates.isEmpty() && deletes.isEmpty())) {
            ProductionPlanDeriver::instance()->forgetDerivedLinks();
            ProductionPlanDeriver::instance()->forgetDerivedRelations();
        }
    } catch (const KRVException &e) {
        m_lastError = SyncErrorLog::instance()->addQVTError(tableName + e.message(), kSource, __LINE__);
        return false;
    } catch (const Json::Exception &e) {
        // A value of the wrong JSON type for its field.
        m_lastError = SyncErrorLog::instance()->addQVTError(tableName + QString::fromUtf8(e.what()), kSource, __LINE__);
        return false;
    }
    return true;
}

bool SyncServer::mergeTables(const TablePacketMap &packets)
{
    MirelProject *project = MirelProject::instance();
    QList<QVTTableSchema> schemas;
    // Sorting hands back schemas, so this leads from a schema's name to the key its packets are
    // filed under.
    QHash<QString, QString> keyOfTable;
    QVTModel model;
    for (auto it = packets.constBegin(); it != packets.constEnd(); ++it) {
        const QVTTable table = project->table(it.key());
        if (table.isNull())
            continue;
        if (model.isNull())
            model = table.model();
        schemas.append(table.tableSchema());
        keyOfTable.insert(table.tableSchema().name(), it.key());
    }
    if (schemas.isEmpty())
        return true;
    for (const QVTTableSchema &schema : model.sortTableSchemas(schemas)) {
        const QString key = keyOfTable.value(schema.name());
        if (!mergeTable(key, packets.value(key)))
            return false;
    }
    return true;
}

bool SyncServer::writeMergedRevisions(const TablePacketMap &packets)
{
    QVTTable revisions = MirelProject::instance()->table(QStringLiteral("table_revision"));
    if (revisions.isNull())
        return true;
    for (auto it = packets.constBegin(); it != packets.constEnd(); ++it) {
        if (it->isEmpty() || !it->last())
            continue;
        // The last packet counts: with revisions 7, 8 and 9 the table gets 9, in both fields. The
        // commit, in contrast, sets max_record_revision alone. Tables without packets, or whose
        // last one is null, keep what they have.
        const qint64 revision = it->last()->tableRevision;
        for (int i = 0; i < revisions.recordCount(); ++i) {
            QVTRecord row = revisions.records(i);
            if (row.asString(QStringLiteral("table_name")) != it.key())
                continue;
            row.setAsInt64(QStringLiteral("current_revision"), revision);
            row.setAsInt64(QStringLiteral("max_record_revision"), revision);
            break;
        }
    }
    return true;
}
