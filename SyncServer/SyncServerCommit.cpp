// The commit of the change log to the collaboration service.
#include "SyncServer.h"

#include "StyledJsonWriter.h"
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

#include <map>

#include <json/writer.h>

namespace {

// Sends the rows of the change log to the service in batches and deletes a batch's log rows once
// the service has taken it. commit and commitTables collect log rows and hand them to commitRows,
// which splits them, uploads the files of new records, has batchBody turn the log entries into
// JSON, waits for the submit status and then clears the log. batchBody streams rows into
// StyledJsonWriter while uploadRow fills a Json::Value; both go through rowPlan and writeRow, so a
// change there reaches both. A failed batch ends the run with false and keeps its log rows.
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

// The tenant id is kept as text and parsed here; blanks around it are dropped, and text that is no
// unsigned number gives 0. The org and project ids are taken as they are.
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
    // The range test leans on the order of the enumerators from qdtInteger to qdtDateTime: a kind
    // placed between them is sent without further change and lands in writeValue's default branch
    // unless it gets a case there.
    const int type = schema.dataType();
    const bool sent = type == qdtString || type == qdtMemo || type == qdtBoolean
                      || (type >= qdtInteger && type <= qdtDateTime) || type == qdtInt64 || type == qdtUInt64;
    // The primary key is left out since rowPlan supplies "id" itself, filled from RowIds.
    if (schema.isNull() || schema.fieldKind() == qfkPrimaryKey || !sent || system.contains(schema.fieldName()))
        return std::string(); // binaries and other kinds travel separately
    return SyncServer::toJsonKey(schema.fieldName()).toStdString();
}

// Reads a sent field into a sink: a Json::Value member or the styled writer.
template <class Sink>
void writeValue(const QVTRecord &record, int index, int type, Sink &sink)
{
    if (type == qdtString || type == qdtMemo) {
        // A null text reads as "".
        QString value = record.asString(index);
        // Doubles the backslash of a literal backslash-n pair, before any JSON escaping: the four
        // characters a, backslash, n, b become five. A real line break is one character and is not
        // matched.
        value.replace(QLatin1String("\\n"), QLatin1String("\\\\n"));
        sink.string(value.toStdString());
        return;
    }
    if (record.dataIsNull(index)) {
        sink.null();
        return;
    }
    switch (type) {
    case qdtBoolean:
        sink.integer(record.asBoolean(index) ? 1 : 0);
        break;
    case qdtFloat:
    case qdtDecimal:
        // Narrowing to float first limits the precision to about seven digits: 123456789 goes out
        // as 123456792. Dropping the cast would change the numbers that are sent.
        sink.real(double(float(record.asFloat(index))));
        break;
    case qdtDateTime: {
        const QString value = record.asString(index);
        // An empty or unreadable text keeps 0, so a date that is not null goes out as a number in
        // any case; one second past the epoch gives 1000.
        qint64 ms = 0;
        if (!value.isEmpty()) {
            // Local time unless the text names its offset.
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            if (when.isValid())
                ms = when.toMSecsSinceEpoch();
        }
        sink.integer(ms);
        break;
    }
    case qdtInt64:
        sink.integer(record.asInt64(index));
        break;
    case qdtUInt64:
        sink.unsignedInteger(record.asUInt64(index));
        break;
    default:
        sink.integer(record.asInteger(index));
        break;
    }
}

// Builds a Json::Value the way the styled writer is fed.
class ValueSink
{
public:
    explicit ValueSink(Json::Value &object) : m_object(object) {}
    // Creates the member if it is missing and aims the next value at it. m_member starts out null,
    // so a key has to come before the first value.
    void key(const std::string &name) { m_member = &m_object[name]; }
    void string(const std::string &text) { *m_member = text; }
    void null() { *m_member = Json::Value(); }
    void integer(qint64 value) { *m_member = Json::Int64(value); }
    void unsignedInteger(quint64 value) { *m_member = Json::UInt64(value); }
    void real(double value) { *m_member = value; }

private:
    Json::Value &m_object;
    Json::Value *m_member = nullptr;
};

// The sent fields of a table, worked out once per table.
struct FieldPlan
{
    int index;
    int type;
    std::string member;
};

// Keeps positions in the schema's field list, by which writeValue later reads the record; a plan
// therefore fits the records of the table it was made from.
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

// One member of a sent row, in name order, and what fills it.
struct RowMember
{
    enum Source { Field, Text, Id, Tenant, Org, Project };
    std::string name;
    std::string quotedKey;
    Source source = Field;
    int index = -1;
    int type = 0;
    std::string text;
};

// The members of inserted and of updated rows. An insert's fields overwrite
// "action" and "id"; an update's are overwritten by them; the three ids win.
struct RowPlan
{
    std::vector<RowMember> add;
    std::vector<RowMember> update;
};

// Both lists are built in a map keyed by member name, so a later set replaces an earlier one of
// the same name and the order of the calls decides who wins. A table with a member "projectId" of
// its own, for instance, still sends the project's id, because setIds runs last.
RowPlan rowPlan(const QVector<FieldPlan> &fields)
{
    using Members = std::map<std::string, RowMember>;
    const auto set = [](Members &members, const std::string &name, RowMember::Source source, const char *text = "") {
        RowMember &m = members[name];
        m.source = source;
        m.text = text;
    };
    const auto setFields = [](Members &members, const QVector<FieldPlan> &plan) {
        for (const FieldPlan &f : plan) {
            RowMember &m = members[f.member];
            m.source = RowMember::Field;
            m.index = f.index;
            m.type = f.type;
        }
    };
    const auto setIds = [&set](Members &members) {
        set(members, "tenantId", RowMember::Tenant);
        set(members, "orgId", RowMember::Org);
        set(members, "projectId", RowMember::Project);
    };
    Members add, update;
    set(add, "action", RowMember::Text, "add");
    set(add, "id", RowMember::Id);
    setFields(add, fields);
    setIds(add);
    setFields(update, fields);
    set(update, "id", RowMember::Id);
    set(update, "action", RowMember::Text, "update");
    setIds(update);
    const auto flatten = [](Members &members) {
        // The map hands out its entries sorted by name, the order in which a Json::Value also
        // keeps its members, so streamed rows and rows built as values list them alike. The quoted
        // key is worked out once here instead of once per row.
        std::vector<RowMember> list;
        for (auto &entry : members) {
            entry.second.name = entry.first;
            entry.second.quotedKey = StyledJsonWriter::quotedKey(entry.first);
            list.push_back(std::move(entry.second));
        }
        return list;
    };
    return {flatten(add), flatten(update)};
}

// Filled by position at the callers, and all four are of one type, so swapping two members here
// would still compile and send the wrong ids.
struct RowIds
{
    quint64 id;
    quint64 tenant;
    quint64 org;
    quint64 project;
};

// The members of one row into a sink; deletes carry only "action" and "id".
template <class Sink, class Key>
void writeRow(Sink &sink, Key key, const QVTRecord &record, const RowPlan &plan, int action, const RowIds &ids)
{
    // The logged action is 1 for an insert and 3 for a delete; other values are sent as updates. A
    // delete returns before the record is read, which is why callers may pass a null one.
    if (action == 3) {
        static const RowMember deleted{"action", StyledJsonWriter::quotedKey("action"), RowMember::Text, -1, 0,
                                       "delete"};
        static const RowMember id{"id", StyledJsonWriter::quotedKey("id"), RowMember::Id, -1, 0, std::string()};
        key(deleted);
        sink.string(deleted.text);
        key(id);
        sink.unsignedInteger(ids.id);
        return;
    }
    for (const RowMember &m : action == 1 ? plan.add : plan.update) {
        // The callback picks the form of the name its sink needs: quotedKey for the writer, the
        // plain name for a ValueSink.
        key(m);
        switch (m.source) {
        case RowMember::Field: writeValue(record, m.index, m.type, sink); break;
        case RowMember::Text: sink.string(m.text); break;
        case RowMember::Id: sink.unsignedInteger(ids.id); break;
        case RowMember::Tenant: sink.unsignedInteger(ids.tenant); break;
        case RowMember::Org: sink.unsignedInteger(ids.org); break;
        case RowMember::Project: sink.unsignedInteger(ids.project); break;
        }
    }
}

Json::Value rowObject(const QVTRecord &record, const RowPlan &plan, int action, const RowIds &ids)
{
    Json::Value row(Json::objectValue);
    ValueSink sink(row);
    writeRow(sink, [&sink](const RowMember &m) { sink.key(m.name); }, record, plan, action, ids);
    return row;
}

} // namespace

// Adds one field under the same rules as a whole row. An invalid field, or one memberOf rejects,
// leaves the row as it was.
void SyncServer::fieldToJson(const QVTField &field, Json::Value &row)
{
    if (!field.isValid())
        return;
    const std::string member = memberOf(field.fieldSchema());
    if (member.empty())
        return;
    ValueSink sink(row);
    sink.key(member);
    writeValue(field.record(), field.index(), field.dataType(), sink);
}

// Splits the rows in log order and groups each batch by table name. Outside project mode 1001 rows
// make batches of 1000 and 1. In project mode the first batch holds at most 999: 1000 rows make
// 999 and 1, and 2000 make 999, 1000 and 1. No rows give one empty batch in project mode and none
// otherwise.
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
    const QVector<FieldPlan> fields
        = action == 3 || record.isNull() ? QVector<FieldPlan>() : fieldPlan(record.tableSchema());
    return rowObject(record, rowPlan(fields), action, RowIds{id, tenant, org, projectId});
}

// Turns log entries into the request body. Tables follow tableOrder, and a table of the batch that
// is missing there is not written. The log supplies just the record id and the action; the values
// are those the record has now.
QByteArray SyncServer::batchBody(const UploadBatch &batch, const QStringList &tableOrder)
{
    // Written straight in the styled writer's form of
    // [{"data": [{"data": [rows], "tableName": name}, ...], "dataType": "JSON"}].
    MirelProject *project = MirelProject::instance();
    const CommitIds ids = commitIds();
    int recordId = -1, actionField = -1;
    StyledJsonWriter out;
    out.beginArray();
    out.beginObject();
    out.key("data");
    out.beginArray();
    bool any = false;
    const auto key = [&out](const RowMember &m) { out.rawKey(m.quotedKey); };
    for (const QString &name : tableOrder) {
        const auto found = batch.constFind(name);
        if (found == batch.constEnd())
            continue;
        // Set even if the records of the table turn out to be gone, in which case its row list is
        // written empty.
        any = true;
        const QVTTable table = project->table(name);
        const RowPlan plan = rowPlan(fieldPlan(table.tableSchema()));
        out.beginObject();
        out.key("data");
        out.beginArray();
        for (const QVTRecord &log : *found) {
            // The field positions are looked up at the first log row and reused, since the rows
            // come from the one change_log table.
            if (recordId < 0) {
                recordId = log.tableSchema().fieldSchemas().indexOf(QStringLiteral("record_id"));
                actionField = log.tableSchema().fieldSchemas().indexOf(QStringLiteral("action"));
            }
            const quint64 id = log.asUInt64(recordId);
            const int action = log.asInteger(actionField);
            const QVTRecord record = action == 3 ? QVTRecord() : table.findByID64(id);
            if (action != 3 && record.isNull())
                continue; // gone since: nothing to send
            out.beginObject();
            writeRow(out, key, record, plan, action, RowIds{id, ids.tenant, ids.org, ids.project});
            out.endObject();
        }
        out.endArray();
        out.key("tableName");
        out.string(name.toStdString());
        out.endObject();
    }
    // An empty array tells commitRows that there is nothing to upload; the half-written text is
    // dropped with the writer.
    if (!any)
        return QByteArray();
    out.endArray();
    out.key("dataType");
    out.string("JSON");
    out.endObject();
    out.endArray();
    return QByteArray::fromStdString(out.take());
}

// Stores the revision reported for each table in max_record_revision and leaves current_revision
// alone. The first row with the table's name is taken, and a table without a row is passed over.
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

// Works batch by batch, in the order files, rows, revisions, log. A failure returns at once: the
// batches before it are done and gone from the log, while this one and those after it are still to
// be sent.
bool SyncServer::commitRows(const QList<QVTRecord> &rows, bool projectMode, const QSet<QString> &fileTables)
{
    MirelProject *project = MirelProject::instance();
    QList<UploadBatch> batches = makeBatches(rows, projectMode);
    // The extra step outside project mode belongs to the timer task that commitTables starts
    // afterwards.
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
        // A table the project does not have gets no place in the order, and batchBody then writes
        // nothing for it.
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
        // The two uploads are judged by lastError alone, so an old error has to be cleared first
        // or it would stop this batch.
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
            // waitSubmitStatus needs the tasks filled in by the upload and does not run when that
            // fails.
            if (!m_client->uploadCommonData(body, tasks) || !m_client->waitSubmitStatus(tasks, revisions)) {
                m_lastError = m_client->lastError();
                return false;
            }
            writeCommittedRevisions(revisions);
        }
        // The log rows go last, after the submit status has come back, so a failure before this
        // point leaves them logged. Entries whose record is gone are cleared along with the rest.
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
    // The rows are copied into a list first because commitRows deletes log rows as it goes, which
    // would shift the positions of a loop over the table.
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
    // Both values go in through one arg call, so percent signs in the first are not taken for
    // placeholders. The service address must end in a slash, since nothing else separates it from
    // "projects".
    const QString url = QStringLiteral("%0projects/%1/nodeModelFileHistory")
                            .arg(NetworkDataServer::mirelServiceUrl(), project->projectIdText());
    QByteArray reply;
    m_client->setLastError(nullptr);
    // A result of 0 means success. The rows are committed by now, so a false from here concerns
    // the file history alone.
    if (m_client->put(reply, url, QByteArray::fromStdString(writer.write(ids))) != 0) {
        m_lastError = m_client->lastError();
        return false;
    }
    return true;
}

// Commits the log rows of the named tables; an empty list of names takes them all. With no
// matching row it returns true and starts no timer task.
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
