#include "ChangeLog.h"

#include <QvtJsonFields.h>

#include <QVTDatabase.h>
#include <QVTField.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <sstream>

namespace {

const QString kChangeLog = QStringLiteral("change_log");
const QString kTableRevision = QStringLiteral("table_revision");
const QString kName = QStringLiteral("name");
const QString kRecordId = QStringLiteral("record_id");
const QString kAction = QStringLiteral("action");
const QString kFieldList = QStringLiteral("feild_list");
const int kPendingRows = 256;

bool untrackedField(const QString &name)
{
    return name == QLatin1String("sys_revision") || name == QLatin1String("sys_create_time")
        || name == QLatin1String("sys_creator_id") || name == QLatin1String("sys_modifier_id");
}

template <class F>
void forEachWatchedTable(const QVTModel &model, F fn)
{
    const QVTDatabase db = model.isNull() ? QVTDatabase() : model.findDatabase(QStringLiteral("DB"));
    if (db.isNull())
        return;
    const QVTTables tables = db.tables();
    for (int i = 0; i < tables.count(); ++i) {
        const QVTTable table = tables.items(i);
        if (!ChangeLog::ignoredTables().contains(table.name()))
            fn(table);
    }
}

void appendHex4(std::string &out, unsigned code)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(code >> shift) & 0xF];
}

// The quoted form the styled writer gives: ASCII only, everything else as
// \uXXXX (surrogate pairs above the basic plane). False on bad UTF-8.
bool appendQuoted(std::string &out, const char *s, size_t n)
{
    out += '"';
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20)
                    appendHex4(out, c);
                else
                    out += char(c);
            }
            ++i;
            continue;
        }
        unsigned code = 0;
        size_t len = 0;
        if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (cc & 0x3F);
        }
        static const unsigned lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < lowest[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            appendHex4(out, 0xD800 + (code >> 10));
            appendHex4(out, 0xDC00 + (code & 0x3FF));
        } else {
            appendHex4(out, code);
        }
        i += len;
    }
    out += '"';
    return true;
}

// A flat object of strings, integers, booleans and nulls in the styled
// writer's layout without its stream; false for anything else (the writer
// then writes it).
bool writeFlatObject(const Json::Value &object, std::string &out)
{
    out.clear();
    if (!object.isObject())
        return false;
    if (object.empty()) {
        out = "{}";
        return true;
    }
    out += '{';
    bool first = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        out += first ? "\n\t" : ",\n\t";
        first = false;
        const char *keyEnd = nullptr;
        const char *key = it.memberName(&keyEnd);
        if (!key || !appendQuoted(out, key, size_t(keyEnd - key)))
            return false;
        out += " : ";
        const Json::Value &v = *it;
        switch (v.type()) {
        case Json::nullValue: out += "null"; break;
        case Json::intValue: out += std::to_string(v.asLargestInt()); break;
        case Json::uintValue: out += std::to_string(v.asLargestUInt()); break;
        case Json::booleanValue: out += v.asBool() ? "true" : "false"; break;
        case Json::stringValue: {
            const char *b = nullptr;
            const char *e = nullptr;
            if (!v.getString(&b, &e) || !appendQuoted(out, b, size_t(e - b)))
                return false;
            break;
        }
        default:
            return false;
        }
    }
    out += "\n}";
    return true;
}

} // namespace

struct ChangeLog::JsonState
{
    JsonState()
        : reader(Json::CharReaderBuilder().newCharReader())
        , writer(Json::StreamWriterBuilder().newStreamWriter())
    {
    }
    std::unique_ptr<Json::CharReader> reader;
    std::unique_ptr<Json::StreamWriter> writer;
    std::ostringstream out;
    std::string flat;
    QVTRecord row; // null: nothing cached
    int recNo = -1;
    QString text;
    Json::Value fields;
};

ChangeLog::ChangeLog()
    : m_json(std::make_unique<JsonState>())
    , m_insertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordInserted(r); },
          [](void *owner) { static_cast<ChangeLog *>(owner)->appendPending(); }))
    , m_deleteHandler(std::make_unique<QVTAfterDeleteRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordDeleted(r); }))
    , m_updateHandler(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ChangeLog::onFieldUpdated))
{
}

ChangeLog::~ChangeLog()
{
    detach();
}

const QSet<QString> &ChangeLog::ignoredTables()
{
    static const QSet<QString> names{kTableRevision,
                                     kChangeLog,
                                     QStringLiteral("project_member"),
                                     QStringLiteral("simulate_display_config_default"),
                                     QStringLiteral("simulate_dynm_feature_default"),
                                     QStringLiteral("element_order_default"),
                                     QStringLiteral("schedule_status_dict")};
    return names;
}

void ChangeLog::attach(const QVTModel &mainModel)
{
    if (!m_model.isNull() && !(m_model == mainModel))
        detach();
    m_model = mainModel;
    m_table = mainModel.isNull() ? QVTTable() : mainModel.findTable(QStringLiteral("DB"), kChangeLog);
    m_col = Columns();
    if (!m_table.isNull()) {
        const QVTFieldSchemas fields = m_table.tableSchema().fieldSchemas();
        m_col.name = fields.indexOf(kName);
        m_col.recordId = fields.indexOf(kRecordId);
        m_col.action = fields.indexOf(kAction);
        m_col.fieldList = fields.indexOf(kFieldList);
    }
    forEachWatchedTable(mainModel, [this](const QVTTable &table) {
        attachAfterInsertRecordEvent(table, m_insertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true, true);
        attachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true, true);
    });
}

void ChangeLog::setSuspended(bool on)
{
    appendPending();
    m_suspended = on;
}

void ChangeLog::appendPending()
{
    if (m_pending.isNull() || m_pending.isEmpty())
        return;
    QVTRecordList rows = m_pending;
    m_pending = QVTRecordList();
    m_pendingIds.clear();
    if (!m_table.isNull())
        m_table.append(rows);
}

void ChangeLog::detach()
{
    appendPending();
    forEachWatchedTable(m_model, [this](const QVTTable &table) {
        detachAfterInsertRecordEvent(table, m_insertHandler->handle(), true);
        detachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true);
        detachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true);
    });
    m_model = QVTModel();
    m_table = QVTTable();
    m_json->row = QVTRecord();
}

QVTRecord ChangeLog::findEntry(const QString &tableName, quint64 recordId) const
{
    if (m_table.isNull())
        return QVTRecord();
    // The entry written last, while it stays where it was: several fields
    // of one record change in a row.
    const JsonState &j = *m_json;
    if (!j.row.isNull() && j.row.isInTable() && j.row.recNo() == j.recNo && j.row.table() == m_table
        && j.row.asUInt64(m_col.recordId) == recordId && j.row.asString(m_col.name) == tableName)
        return j.row;
    // The id first: its index narrows the search to a row or two, where the
    // table name would leave every entry of that table to compare. Ids are
    // rarely shared between tables: the first entry of the id is most often
    // the one.
    const QVTRecord first = m_table.locate(kRecordId, QVariant(recordId));
    if (first.isNull() || first.asString(m_col.name) == tableName)
        return first;
    return m_table.locate(QStringLiteral("record_id;name"), QVariantList{recordId, tableName});
}

QVTRecord ChangeLog::newEntry(const QString &tableName, quint64 recordId, int action) const
{
    QVTRecord row = m_table.newRecord();
    row.setAsString(m_col.name, tableName);
    row.setAsUInt64(m_col.recordId, recordId);
    row.setAsInteger(m_col.action, action);
    return row;
}

QVTRecord ChangeLog::appendEntry(const QString &tableName, quint64 recordId, int action)
{
    if (m_table.isNull())
        return QVTRecord();
    appendPending();
    QVTRecord row = newEntry(tableName, recordId, action);
    m_table.append(row);
    return row;
}

QVTRecord ChangeLog::appendEntry(const QVTRecord &record, int action)
{
    return appendEntry(record.table().name(), record.id64(), action);
}

bool ChangeLog::watches(const QString &tableName) const
{
    return !m_suspended && !m_table.isNull() && tableName != kTableRevision;
}

void ChangeLog::onRecordInserted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    const QVTRecord record(intf);
    const QString tableName = record.table().name();
    if (!watches(tableName))
        return;
    const quint64 id = record.id64();
    if (m_pendingIds.contains(id)) {
        // A waiting row of the same record says all there is to say.
        for (const QVTRecord &w : m_pending)
            if (w.asUInt64(m_col.recordId) == id && w.asString(m_col.name) == tableName)
                return;
    }
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull()) {
        if (m_pending.isNull())
            m_pending = QVTRecordList::create();
        m_pending.add(newEntry(tableName, id, Inserted));
        m_pendingIds.insert(id);
        // A few hundred rows at a time: the rows are still at hand when they
        // join the log.
        if (m_pending.count() >= kPendingRows)
            appendPending();
        return;
    }
    row.setAsInteger(m_col.action, Inserted);
    row.setDataIsNull(m_col.fieldList, true);
}

void ChangeLog::onRecordDeleted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    appendPending();
    const QVTRecord record(intf);
    const QString tableName = record.table().name();
    if (!watches(tableName))
        return;
    if (tableName == QLatin1String("schedule") && record.asInteger(QStringLiteral("schedule_type")) == 1)
        return;
    const quint64 id = record.id64();
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull()) {
        appendEntry(tableName, id, Deleted);
        return;
    }
    if (row.asInteger(m_col.action) == Inserted)
        m_table.remove(row); // never reached the cloud
    else
        row.setAsInteger(m_col.action, Deleted);
}

void ChangeLog::onFieldUpdated(IQVTField *field, bool)
{
    if (field)
        logFieldUpdate(field);
}

void ChangeLog::logFieldUpdate(IQVTField *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    appendPending();
    const QVTField field = intf->field();
    if (untrackedField(field.name()) || field.fieldKind() == qfkCalculated)
        return;
    const QVTRecord record = intf->record();
    const QString tableName = record.table().name();
    if (!watches(tableName))
        return;
    const quint64 id = record.id64();
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull()) {
        // A new entry gets its field list before it joins the log: one
        // append and no second write.
        JsonState &j = *m_json;
        j.row = QVTRecord();
        j.fields = Json::Value(Json::objectValue);
        GlobalUtils::writeQvtFieldToJson(field, j.fields);
        row = newEntry(tableName, id, Updated);
        writeFields(row);
        m_table.append(row);
        j.recNo = row.recNo();
        return;
    }
    const int action = row.asInteger(m_col.action);
    if (action == Inserted || action == Deleted)
        return;
    row.setAsInteger(m_col.action, Updated);
    GlobalUtils::writeQvtFieldToJson(field, fieldsOf(row));
    writeFields(row);
}

Json::Value &ChangeLog::fieldsOf(const QVTRecord &row)
{
    JsonState &j = *m_json;
    const QString text = row.asString(m_col.fieldList);
    if (!j.row.isNull() && j.row == row && j.text == text)
        return j.fields;
    j.row = QVTRecord();
    j.fields = Json::Value(Json::objectValue);
    if (text.isEmpty())
        return j.fields;
    const QByteArray bytes = text.toUtf8();
    Json::Value parsed;
    std::string errors;
    if (j.reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &parsed, &errors) && parsed.isObject())
        j.fields.swap(parsed);
    return j.fields;
}

void ChangeLog::writeFields(QVTRecord &row)
{
    JsonState &j = *m_json;
    j.row = QVTRecord();
    QString text;
    if (writeFlatObject(j.fields, j.flat)) {
        text = QString::fromLatin1(j.flat.data(), int(j.flat.size()));
    } else {
        j.out.str(std::string());
        j.out.clear();
        j.writer->write(j.fields, &j.out);
        text = QString::fromStdString(j.out.str());
    }
    row.setAsString(m_col.fieldList, text);
    j.text = text;
    j.recNo = row.recNo();
    j.row = row;
}
