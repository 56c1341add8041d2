/*
 * Re-keys local animations before the ordinary merge compares ids. beforeMerge matches the server
 * listing with local rows through user_animation_id, moves a matched row to the server's row id
 * and brings the change log in line. Afterwards splitServerRows in the base class finds that id in
 * the table and treats the server row as an update.
 */
#include "MergeERPUserAnimationTable.h"

#include "UploadSyncERPTable.h"

#include <ChangeLogSuspender.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTFilterText.h>

#include <QDebug>
#include <QMap>

namespace {

// A missing, negative or unparsable id comes back as 0.
quint64 jsonU64(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString()).toULongLong();
    return value.isUInt64() ? value.asUInt64() : 0;
}

} // namespace

namespace SyncUpdateMerge {

MergeERPUserAnimationTable::MergeERPUserAnimationTable(QObject *parent)
    : MergeERPTable(QStringLiteral("user_animation"), parent)
{
}

void MergeERPUserAnimationTable::beforeMerge(const Json::Value &data)
{
    MirelProject *project = MirelProject::instance();
    QVTTable t = table();
    const QString ua = QStringLiteral("user_animation_id");
    // The column must exist under exactly this name; otherwise there is nothing to match by.
    if (t.isNull() || t.tableSchema().fieldSchemas().find(ua).fieldName() != ua)
        return;
    const QVTRecordList locals = t.createRecordList(QStringLiteral("user_animation_id is not null"));
    if (locals.isEmpty())
        return;
    QHash<quint64, QVTRecord> byKey;
    for (const QVTRecord &row : locals)
        byKey.insert(row.asUInt64(ua), row);
    const std::string pkKey = snakeToCamel(t.tableSchema().primaryKeyFieldSchema().fieldName()).toStdString();
    const std::string uaKey = snakeToCamel(ua).toStdString();
    QMap<quint64, quint64> serverIds;
    if (data.isArray()) {
        for (const Json::Value &row : data) {
            if (row.isObject() && !row[uaKey].isNull())
                serverIds.insert(jsonU64(row[uaKey]), jsonU64(row[pkKey]));
        }
    }
    ChangeLogSuspender suspended;
    QVTTable changeLog = project->table(QStringLiteral("change_log"));
    for (auto it = serverIds.cbegin(); it != serverIds.cend(); ++it) {
        QVTRecord local = byKey.value(it.key());
        // Either unknown locally or already stored under the server's id.
        if (local.isNull() || local.id64() == it.value())
            continue;
        try {
            const quint64 oldId = local.id64();
            // With local id 5 and server id 900, the row leaves the table under 5 and comes back
            // under 900.
            t.remove(local);
            local.setID64(it.value());
            t.append(local);
            if (changeLog.isNull())
                continue;
            // Only this table's rows: other tables may use the same id.
            const QVTRecordList logs = changeLog.createRecordList(
                QStringLiteral("(name='user_animation') and (record_id=%1)").arg(QVTFilterText::number(oldId)));
            for (QVTRecord log : logs) {
                // The server already has this row, so a pending insertion is dropped; kept under
                // the new id, it would make splitServerRows put the server row among the
                // additions. Other entries move to the new id.
                if (log.asInteger(QStringLiteral("action")) == 1)
                    changeLog.remove(log);
                else
                    log.setAsUInt64(QStringLiteral("record_id"), it.value());
            }
        } catch (const KRVException &e) {
            qDebug() << "user_animation re-key:" << e.message();
        }
    }
}

} // namespace SyncUpdateMerge
