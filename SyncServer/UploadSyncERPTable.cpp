/*
 * Turns local changes into upload bodies. Packing reads the change-log rows of one table in
 * batches, looks up the record behind each addition or update, and appends one JSON array for a
 * batch that has something to send. recordToErpJson() builds each record's object, with
 * fieldToJsonMember() choosing the member name and the JSON type. The rows read stay in
 * m_packedLogRows until the next packing replaces them.
 */
#include "UploadSyncERPTable.h"

#include <Global.h>
#include <MirelProject.h>
#include <QVTDates.h>
#include <QVTField.h>
#include <QVTFilterText.h>
#include <QVTTable.h>
#include <QVTTypes.h>

namespace SyncUploadPackage {

// A batch size of 0 would keep the packing loop on the same row for ever, so the least is 1.
UploadSyncERPTable::UploadSyncERPTable(const QString &tableName, int batchSize)
    : m_tableName(tableName), m_batchSize(qMax(1, batchSize))
{
}

void UploadSyncERPTable::package(QList<Json::Value *> &out)
{
    packageChanges(out);
}

void UploadSyncERPTable::packageChanges(QList<Json::Value *> &out)
{
    MirelProject *project = MirelProject::instance();
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    const QVTTable table = project->table(m_tableName);
    // Replaced before the table check, so that an early return leaves no rows of an earlier
    // packing behind.
    m_packedLogRows = QVTRecordList::create();
    if (changeLog.isNull() || table.isNull())
        return;
    const QVTRecordList rows =
        changeLog.createRecordList(QStringLiteral("(name=%1)").arg(QVTFilterText::quote(m_tableName)));
    // With 5 rows and a batch size of 2 the batches are rows 0-1, 2-3 and 4; qMin cuts the last
    // one short.
    for (int start = 0; start < rows.count(); start += m_batchSize) {
        Json::Value additions(Json::arrayValue), updates(Json::arrayValue), deletions(Json::arrayValue);
        const int end = qMin(rows.count(), start + m_batchSize);
        for (int i = start; i < end; ++i) {
            const QVTRecord log = rows.at(i);
            // Noted before the row is judged: a row whose record is gone, or whose action is not
            // 1, 2 or 3, is listed here but adds nothing to the packet.
            m_packedLogRows.add(log);
            const quint64 id = log.asUInt64(QStringLiteral("record_id"));
            const int action = log.asInteger(QStringLiteral("action"));
            if (action == 3) {
                // A deletion needs only the id, so the table is not searched for the record.
                deletions.append(Json::Value(Json::UInt64(id)));
            } else if (action == 1 || action == 2) {
                const QVTRecord record = table.findByID64(id);
                if (!record.isNull())
                    (action == 1 ? additions : updates).append(recordToErpJson(record));
            }
        }
        Json::Value packet(Json::arrayValue);
        for (const auto &[action, list] : {std::make_pair("ADD", &additions), std::make_pair("UPDATE", &updates)}) {
            if (list->empty())
                continue;
            Json::Value object(Json::objectValue);
            object["uploadAction"] = action;
            object["animationDTOS"] = *list;
            packet.append(object);
        }
        if (!deletions.empty()) {
            Json::Value object(Json::objectValue);
            object["uploadAction"] = "DELETE";
            object["deleteIds"] = deletions;
            packet.append(object);
        }
        if (!packet.empty())
            out.append(new Json::Value(packet));
    }
}

} // namespace SyncUploadPackage

QString snakeToCamel(const QString &name)
{
    QString text = name;
    // The underscores stay until the loop is done so that the indices hold: task_name becomes
    // task_Name, then taskName.
    for (int i = 1; i < text.size(); ++i) {
        if (text.at(i - 1) == QLatin1Char('_'))
            text[i] = text.at(i).toUpper();
    }
    text.remove(QLatin1Char('_'));
    return text;
}

void fieldToJsonMember(const QVTField &field, Json::Value &object)
{
    if (!field.isValid())
        return;
    const std::string member = snakeToCamel(field.name()).toStdString();
    const int type = field.dataType();
    const bool text = type == qdtString || type == qdtMemo;
    // Null text goes on to the switch and is sent as asString() gives it; other null fields become
    // a JSON null whatever their type.
    if (field.dataIsNull() && !text) {
        object[member] = Json::Value();
        return;
    }
    switch (type) {
    case qdtString:
    case qdtMemo:
        object[member] = field.asString().toStdString();
        break;
    case qdtBoolean:
        object[member] = field.asBoolean() ? 1 : 0;
        break;
    case qdtInteger:
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        object[member] = Json::Int(field.asInteger());
        break;
    case qdtFloat:
    case qdtDecimal:
        object[member] = field.asFloat();
        break;
    case qdtDateTime: {
        const QDateTime when = qvt::dayNumberToDateTime(field.asFloat());
        // Milliseconds since the 1970 epoch; a day number that gives no valid date is sent as 0.
        object[member] = Json::Int64(when.isValid() ? when.toMSecsSinceEpoch() : 0);
        break;
    }
    case qdtInt64:
        object[member] = Json::Int64(field.asInt64());
        break;
    case qdtUInt64:
        object[member] = Json::UInt64(field.asUInt64());
        break;
    // A non-null value of another type adds no member.
    default:
        break;
    }
}

Json::Value recordToErpJson(const QVTRecord &record)
{
    Json::Value object(Json::objectValue);
    for (int i = 0; i < record.fieldCount(); ++i)
        fieldToJsonMember(record.field(i), object);
    // Set after the fields, so it replaces the member that a tenant_id column would have produced.
    object["tenantId"] = Json::UInt64(Singleton<Global>::instance()->tenantID.toULongLong());
    return object;
}
