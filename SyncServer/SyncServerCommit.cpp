// The commit of the change log to the collaboration service.
#include "SyncServer.h"

#include "SyncErrorLog.h"
#include "UploadSyncERPTable.h"

#include <Global.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTModel.h>
#include <QVTTypes.h>
#include <ZYVProgressBar.h>

#include <QDateTime>
#include <QJsonArray>

#include <json/writer.h>

namespace {

const char kSource[] = "SyncServer\\SyncServerCommit";

void setDescription(const QString &text)
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
        bar->SetDescription(text.toStdWString().c_str());
}

void setMaximum(int steps)
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
        bar->SetMaximum(steps);
}

void nextStep()
{
    if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
        bar->GotoNextPos();
}

QString logName(const QVTRecord &row)
{
    return row.asString(QStringLiteral("name"));
}

struct CommitIds
{
    Json::UInt64 tenant = 0;
    Json::UInt64 org = 0;
    Json::UInt64 project = 0;
};

CommitIds commitIds()
{
    const Global *g = Singleton<Global>::instance();
    CommitIds ids;
    bool ok = false;
    const quint64 tenant = g->tenantID.trimmed().toULongLong(&ok);
    ids.tenant = ok ? tenant : 0;
    ids.org = g->orgId;
    ids.project = g->projectId;
    return ids;
}

void removeLogRows(const QList<QVTRecord> &rows)
{
    if (rows.isEmpty())
        return;
    QVTTable changeLog = MirelProject::instance()->table(QStringLiteral("change_log"));
    QVTRecordList list = QVTRecordList::create();
    for (const QVTRecord &row : rows) {
        if (!row.isNull())
            list.add(row);
    }
    if (!list.isEmpty())
        changeLog.model().batchRemoveRecord(list);
}

} // namespace

QString SyncServer::toJsonKey(const QString &fieldName)
{
    return snakeToCamel(fieldName);
}

namespace {

// The member a field is sent as; empty for fields that are not sent.
std::string memberOf(const QVTFieldSchema &schema)
{
    static const QSet<QString> system{QStringLiteral("sys_modifier_id"), QStringLiteral("sys_creator_id"),
                                      QStringLiteral("sys_modified_time"), QStringLiteral("sys_create_time"),
                                      QStringLiteral("sys_revision")};
    const int type = schema.dataType();
    const bool sent = type == qdtString || type == qdtMemo || type == qdtBoolean
                      || (type >= qdtInteger && type <= qdtDateTime) || type == qdtInt64 || type == qdtUInt64;
    if (schema.isNull() || schema.fieldKind() == qfkPrimaryKey || !sent || system.contains(schema.fieldName()))
        return std::string(); // binaries and other kinds travel separately
    return SyncServer::toJsonKey(schema.fieldName()).toStdString();
}

void writeValue(const QVTRecord &record, int index, int type, Json::Value &member)
{
    if (type == qdtString || type == qdtMemo) {
        // A null text reads as "".
        QString value = record.asString(index);
        value.replace(QLatin1String("\\n"), QLatin1String("\\\\n"));
        member = value.toStdString();
        return;
    }
    if (record.dataIsNull(index)) {
        member = Json::Value();
        return;
    }
    switch (type) {
    case qdtBoolean:
        member = record.asBoolean(index) ? 1 : 0;
        break;
    case qdtFloat:
    case qdtDecimal:
        member = double(float(record.asFloat(index)));
        break;
    case qdtDateTime: {
        const QString value = record.asString(index);
        Json::Int64 ms = 0;
        if (!value.isEmpty()) {
            // Local time unless the text names its offset.
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            if (when.isValid())
                ms = when.toMSecsSinceEpoch();
        }
        member = ms;
        break;
    }
    case qdtInt64:
        member = Json::Int64(record.asInt64(index));
        break;
    case qdtUInt64:
        member = Json::UInt64(record.asUInt64(index));
        break;
    default:
        member = Json::Int(record.asInteger(index));
        break;
    }
}

// The sent fields of a table, worked out once per table.
struct FieldPlan
{
    int index;
    int type;
    std::string member;
};

QVector<FieldPlan> fieldPlan(const QVTTableSchema &table)
{
    QVector<FieldPlan> plan;
    const QVTFieldSchemas fields = table.fieldSchemas();
    for (int f = 0; f < fields.count(); ++f) {
        const QVTFieldSchema schema = fields.items(f);
        std::string member = memberOf(schema);
        if (!member.empty())
            plan.append({f, schema.dataType(), std::move(member)});
    }
    return plan;
}

Json::Value rowObject(const QVTRecord &record, const QVector<FieldPlan> &plan, quint64 id, int action,
                      quint64 tenant, quint64 org, quint64 projectId)
{
    Json::Value row(Json::objectValue);
    if (action == 3) {
        row["action"] = "delete";
        row["id"] = Json::UInt64(id);
        return row;
    }
    if (action == 1) {
        row["action"] = "add";
        row["id"] = Json::UInt64(id);
    }
    for (const FieldPlan &field : plan)
        writeValue(record, field.index, field.type, row[field.member]);
    if (action != 1) {
        row["id"] = Json::UInt64(id);
        row["action"] = "update";
    }
    row["tenantId"] = Json::UInt64(tenant);
    row["orgId"] = Json::UInt64(org);
    row["projectId"] = Json::UInt64(projectId);
    return row;
}

} // namespace

void SyncServer::fieldToJson(const QVTField &field, Json::Value &row)
{
    if (!field.isValid())
        return;
    const std::string member = memberOf(field.fieldSchema());
    if (!member.empty())
        writeValue(field.record(), field.index(), field.dataType(), row[member]);
}

QList<UploadBatch> SyncServer::makeBatches(const QList<QVTRecord> &rows, bool projectMode)
{
    QList<UploadBatch> batches;
    // Project mode files the n-th row (from 1) under batch n div 1000.
    const int count = projectMode ? rows.size() / 1000 + 1 : (rows.size() + 999) / 1000;
    for (int i = 0; i < count; ++i)
        batches.append(UploadBatch());
    for (int i = 0; i < rows.size(); ++i) {
        const int batch = projectMode ? (i + 1) / 1000 : i / 1000;
        batches[batch][logName(rows.at(i))].append(rows.at(i));
    }
    return batches;
}

Json::Value SyncServer::uploadRow(const QVTRecord &record, quint64 id, int action, quint64 tenant, quint64 org,
                                  quint64 projectId)
{
    const QVector<FieldPlan> plan = action == 3 || record.isNull() ? QVector<FieldPlan>() : fieldPlan(record.tableSchema());
    return rowObject(record, plan, id, action, tenant, org, projectId);
}

QByteArray SyncServer::batchBody(const UploadBatch &batch, const QStringList &tableOrder)
{
    MirelProject *project = MirelProject::instance();
    const CommitIds ids = commitIds();
    int recordId = -1, actionField = -1;
    Json::Value tables(Json::arrayValue);
    for (const QString &name : tableOrder) {
        const auto found = batch.constFind(name);
        if (found == batch.constEnd())
            continue;
        const QVTTable table = project->table(name);
        const QVector<FieldPlan> plan = fieldPlan(table.tableSchema());
        Json::Value rows(Json::arrayValue);
        for (const QVTRecord &log : *found) {
            if (recordId < 0) {
                recordId = log.tableSchema().fieldSchemas().indexOf(QStringLiteral("record_id"));
                actionField = log.tableSchema().fieldSchemas().indexOf(QStringLiteral("action"));
            }
            const quint64 id = log.asUInt64(recordId);
            const int action = log.asInteger(actionField);
            const QVTRecord record = action == 3 ? QVTRecord() : table.findByID64(id);
            if (action != 3 && record.isNull())
                continue; // gone since: nothing to send
            rows.append(rowObject(record, plan, id, action, ids.tenant, ids.org, ids.project));
        }
        Json::Value object(Json::objectValue);
        object["tableName"] = name.toStdString();
        object["data"] = rows;
        tables.append(object);
    }
    if (tables.empty())
        return QByteArray();
    Json::Value packet(Json::objectValue);
    packet["dataType"] = "JSON";
    packet["data"] = tables;
    Json::Value body(Json::arrayValue);
    body.append(packet);
    Json::StyledWriter writer;
    return QByteArray::fromStdString(writer.write(body));
}

bool SyncServer::writeCommittedRevisions(const QList<SubmitResult> &entries)
{
    QVTTable revisions = MirelProject::instance()->table(QStringLiteral("table_revision"));
    if (revisions.isNull())
        return true;
    try {
        for (const SubmitResult &entry : entries) {
            for (int i = 0; i < revisions.recordCount(); ++i) {
                QVTRecord row = revisions.records(i);
                if (row.asString(QStringLiteral("table_name")) == entry.tableName) {
                    row.setAsInt64(QStringLiteral("max_record_revision"), entry.revision);
                    break;
                }
            }
        }
    } catch (const KRVException &e) {
        m_lastError = SyncErrorLog::instance()->addQVTError(QStringLiteral("table_revision") + e.message(), kSource,
                                                            __LINE__);
        return false;
    }
    return true;
}

bool SyncServer::commitRows(const QList<QVTRecord> &rows, bool projectMode, const QSet<QString> &fileTables)
{
    MirelProject *project = MirelProject::instance();
    QList<UploadBatch> batches = makeBatches(rows, projectMode);
    setMaximum(batches.size() + (projectMode ? 0 : 1));

    QSet<QString> names;
    for (const QVTRecord &row : rows)
        names.insert(logName(row));
    if (projectMode && names.remove(QStringLiteral("table_revision"))) {
        // Never sent; deleted here once and left out of the batches.
        QList<QVTRecord> revisionRows;
        for (UploadBatch &batch : batches)
            revisionRows += batch.take(QStringLiteral("table_revision"));
        removeLogRows(revisionRows);
    }
    QList<QVTTableSchema> schemas;
    for (const QString &name : names) {
        const QVTTable table = project->table(name);
        if (!table.isNull())
            schemas.append(table.tableSchema());
    }
    QStringList order;
    for (const QVTTableSchema &schema : project->mainModel().sortTableSchemas(schemas))
        order.append(schema.name());

    for (const UploadBatch &batch : batches) {
        nextStep();
        // Files of new records first: the ids they get travel with the rows.
        QVTRecordList files = QVTRecordList::create();
        QVTRecordList pictures = QVTRecordList::create();
        for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
            const bool picture = it.key() == QLatin1String("feature_animation");
            if (!picture && !fileTables.contains(it.key()))
                continue;
            const QVTTable table = project->table(it.key());
            if (table.isNull())
                continue;
            for (const QVTRecord &log : *it) {
                if (log.asInteger(QStringLiteral("action")) != 1)
                    continue;
                const QVTRecord record = table.findByID64(log.asUInt64(QStringLiteral("record_id")));
                if (!record.isNull())
                    (picture ? pictures : files).add(record);
            }
        }
        m_client->setLastError(nullptr);
        if (!files.isEmpty())
            m_client->uploadRecordFiles(files);
        if (!pictures.isEmpty())
            m_client->uploadFeaturePictures(pictures);
        if (m_client->lastError()) {
            // A row must not go up without the file it names.
            m_lastError = m_client->lastError();
            return false;
        }
        const QByteArray body = batchBody(batch, order);
        if (!body.isEmpty()) {
            QJsonArray tasks;
            QList<SubmitResult> revisions;
            if (!m_client->uploadCommonData(body, tasks) || !m_client->waitSubmitStatus(tasks, revisions)) {
                m_lastError = m_client->lastError();
                return false;
            }
            writeCommittedRevisions(revisions);
        }
        QList<QVTRecord> sent;
        for (const QList<QVTRecord> &tableRows : batch)
            sent += tableRows;
        removeLogRows(sent);
    }
    return true;
}

bool SyncServer::commit()
{
    // The consult model has no outside service to go to: it is saved with the project.
    MirelProject *project = MirelProject::instance();
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    if (changeLog.isNull() || changeLog.recordCount() == 0)
        return true;
    QVector<quint64> nodeModelFiles;
    m_client->uploadEditedNodeModels(nodeModelFiles);
    setDescription(QStringLiteral("正在上传数据..."));
    QList<QVTRecord> rows;
    for (int i = 0; i < changeLog.recordCount(); ++i)
        rows.append(changeLog.records(i));
    if (!commitRows(rows, true, {QStringLiteral("max3d_file"), QStringLiteral("craft_report")}))
        return false;
    if (nodeModelFiles.isEmpty())
        return true;
    Json::Value ids(Json::arrayValue);
    for (const quint64 id : nodeModelFiles)
        ids.append(Json::UInt64(id));
    Json::StyledWriter writer;
    const QString url = QStringLiteral("%0projects/%1/nodeModelFileHistory")
                            .arg(NetworkDataServer::mirelServiceUrl(), project->projectIdText());
    QByteArray reply;
    m_client->setLastError(nullptr);
    if (m_client->put(reply, url, QByteArray::fromStdString(writer.write(ids))) != 0) {
        m_lastError = m_client->lastError();
        return false;
    }
    return true;
}

bool SyncServer::commitTables(const QStringList &tables)
{
    const QVTTable changeLog = MirelProject::instance()->table(QStringLiteral("change_log"));
    if (changeLog.isNull() || changeLog.recordCount() == 0)
        return true;
    setDescription(QStringLiteral("正在上传数据..."));
    const QSet<QString> chosen(tables.begin(), tables.end());
    QList<QVTRecord> rows;
    for (int i = 0; i < changeLog.recordCount(); ++i) {
        const QVTRecord row = changeLog.records(i);
        if (chosen.isEmpty() || chosen.contains(logName(row)))
            rows.append(row);
    }
    if (rows.isEmpty())
        return true;
    if (!commitRows(rows, false,
                    {QStringLiteral("max3d_file"), QStringLiteral("craft_report"), QStringLiteral("matter_track_dwg")}))
        return false;
    nextStep();
    QJsonArray data;
    return m_client->createTimerTask(data);
}
