/*
 * Turns a full server listing into the add, update and delete lists of a TablePacket and gives
 * that to the inherited merge. mergeData fixes the order: beforeMerge may adjust local rows,
 * mergeServerRows splits and merges, and afterMerge does the follow-up work. The split goes by id,
 * against the local table and the change log, so a subclass that changes local ids must do so in
 * beforeMerge.
 */
#include "MergeERPTable.h"

#include "UploadSyncERPTable.h"

#include <MirelProject.h>
#include <QVTFilterText.h>

namespace SyncUpdateMerge {

MergeERPTable::MergeERPTable(const QString &tableName, QObject *parent) : MergeTable(tableName, parent) {}

bool MergeERPTable::mergeData(const Json::Value &data)
{
    beforeMerge(data);
    // A failed merge skips afterMerge, so the follow-up work can rely on merged rows.
    if (!mergeServerRows(data))
        return false;
    afterMerge();
    return true;
}

void MergeERPTable::beforeMerge(const Json::Value &) {}

void MergeERPTable::afterMerge() {}

bool MergeERPTable::mergeServerRows(const Json::Value &data)
{
    TablePacket packet;
    packet.tableName = tableName();
    Json::Value addData(Json::arrayValue), updateData(Json::arrayValue), deleteData(Json::arrayValue);
    splitServerRows(data, addData, updateData, deleteData);
    packet.data = Json::Value(Json::objectValue);
    packet.data["type"] = "JSON";
    packet.data["datas"]["addData"] = addData;
    packet.data["datas"]["updateData"] = updateData;
    packet.data["datas"]["deleteData"] = deleteData;
    QSet<quint64> deleted;
    return merge(QList<TablePacket *>{&packet}, deleted);
}

// Say the table holds 1, 2, 3 and 4, the change log has 4 as inserted and 5 as removed, and the
// server lists 1, 5 and 6. Then 1 and 5 become updates, 6 an addition, 2 and 3 deletions, and 4 is
// left alone.
void MergeERPTable::splitServerRows(const Json::Value &rows, Json::Value &addData, Json::Value &updateData,
                                    Json::Value &deleteData)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable t = table();
    if (t.isNull())
        return;
    QSet<quint64> added, removed;
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    if (!changeLog.isNull()) {
        const QVTRecordList pending =
            changeLog.createRecordList(QStringLiteral("(name=%1)").arg(QVTFilterText::quote(tableName())));
        for (const QVTRecord &row : pending) {
            const int action = row.asInteger(QStringLiteral("action"));
            if (action == 1)
                added.insert(row.asUInt64(QStringLiteral("record_id")));
            else if (action == 3)
                removed.insert(row.asUInt64(QStringLiteral("record_id")));
        }
    }
    // Local ids in table order, so that the deletions keep that order.
    QVector<quint64> order;
    QSet<quint64> known;
    for (int i = 0; i < t.recordCount(); ++i) {
        const quint64 id = t.records(i).id64();
        if (!added.contains(id) && !known.contains(id)) {
            known.insert(id);
            order.append(id);
        }
    }
    // Ids removed locally count as known while the listing is read, so their server rows go to the
    // updates and not to the additions.
    for (const quint64 id : removed)
        known.insert(id);
    const std::string key = snakeToCamel(t.tableSchema().primaryKeyFieldSchema().fieldName()).toStdString();
    if (rows.isArray()) {
        for (const Json::Value &row : rows) {
            if (!row.isObject())
                continue;
            const Json::Value &idValue = row[key];
            // The id may come as a string or a number; anything unusable gives 0.
            const quint64 id = (idValue.isString() ? QString::fromStdString(idValue.asString())
                                                   : QString::number(idValue.isUInt64() ? idValue.asUInt64() : 0))
                                   .toULongLong();
            if (known.remove(id))
                updateData.append(row);
            else
                addData.append(row);
        }
    }
    // Taken out again, so that a locally removed id cannot reach the deletions.
    for (const quint64 id : removed)
        known.remove(id);
    for (const quint64 id : order) {
        if (known.contains(id))
            deleteData.append(QString::number(id).toStdString());
    }
}

} // namespace SyncUpdateMerge
