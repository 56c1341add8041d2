#include "ChangeLog.h"

#include <QvtJsonFields.h>

#include <QVTDatabase.h>
#include <QVTField.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <sstream>
#include <sstream>

namespace {

const QString kChangeLog = QStringLiteral("change_log");
const QString kTableRevision = QStringLiteral("table_revision");
const QString kName = QStringLiteral("name");
const QString kRecordId = QStringLiteral("record_id");
const QString kAction = QStringLiteral("action");
const QString kFieldList = QStringLiteral("feild_list");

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

Json::Value parseFieldList(const QString &text)
{
    Json::Value value(Json::objectValue);
    if (text.isEmpty())
        return value;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const QByteArray bytes = text.toUtf8();
    Json::Value parsed;
    std::string errors;
    if (reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &parsed, &errors) && parsed.isObject())
        value = parsed;
    return value;
}

} // namespace

ChangeLog::ChangeLog()
    : m_insertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordInserted(r); }))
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
    forEachWatchedTable(mainModel, [this](const QVTTable &table) {
        attachAfterInsertRecordEvent(table, m_insertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true, true);
        attachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true, true);
    });
}

void ChangeLog::detach()
{
    forEachWatchedTable(m_model, [this](const QVTTable &table) {
        detachAfterInsertRecordEvent(table, m_insertHandler->handle(), true);
        detachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true);
        detachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true);
    });
    m_model = QVTModel();
    m_table = QVTTable();
}

QVTRecord ChangeLog::findEntry(const QString &tableName, quint64 recordId) const
{
    if (m_table.isNull())
        return QVTRecord();
    // The id first: its index narrows the search to a row or two, where the
    // table name would leave every entry of that table to compare.
    return m_table.locate(QStringLiteral("record_id;name"), QVariantList{recordId, tableName});
}

QVTRecord ChangeLog::appendEntry(const QString &tableName, quint64 recordId, int action)
{
    if (m_table.isNull())
        return QVTRecord();
    QVTRecord row = m_table.newRecord();
    row.setAsString(kName, tableName);
    row.setAsUInt64(kRecordId, recordId);
    row.setAsInteger(kAction, action);
    m_table.append(row);
    return row;
}

QVTRecord ChangeLog::appendEntry(const QVTRecord &record, int action)
{
    return appendEntry(record.table().name(), record.id64(), action);
}

bool ChangeLog::watches(const QVTRecord &record) const
{
    return !m_suspended && !m_table.isNull() && record.table().name() != kTableRevision;
}

void ChangeLog::onRecordInserted(IQVTRecord *intf)
{
    const QVTRecord record(intf);
    if (!watches(record))
        return;
    QVTRecord row = findEntry(record.table().name(), record.id64());
    if (row.isNull()) {
        appendEntry(record, Inserted);
        return;
    }
    row.setAsInteger(kAction, Inserted);
    row.setDataIsNull(kFieldList, true);
}

void ChangeLog::onRecordDeleted(IQVTRecord *intf)
{
    const QVTRecord record(intf);
    if (!watches(record))
        return;
    const QString tableName = record.table().name();
    if (tableName == QLatin1String("schedule") && record.asInteger(QStringLiteral("schedule_type")) == 1)
        return;
    QVTRecord row = findEntry(tableName, record.id64());
    if (row.isNull()) {
        appendEntry(record, Deleted);
        return;
    }
    if (row.asInteger(kAction) == Inserted)
        m_table.remove(row); // never reached the cloud
    else
        row.setAsInteger(kAction, Deleted);
}

void ChangeLog::onFieldUpdated(IQVTField *field, bool)
{
    if (field)
        logFieldUpdate(field);
}

void ChangeLog::logFieldUpdate(IQVTField *intf)
{
    const QVTField field = intf->field();
    if (untrackedField(field.name()) || field.fieldKind() == qfkCalculated)
        return;
    const QVTRecord record = intf->record();
    if (!watches(record))
        return;
    QVTRecord row = findEntry(record.table().name(), record.id64());
    if (row.isNull()) {
        row = appendEntry(record, Updated);
    } else {
        const int action = row.asInteger(kAction);
        if (action == Inserted || action == Deleted)
            return;
        row.setAsInteger(kAction, Updated);
    }
    Json::Value fields = parseFieldList(row.asString(kFieldList));
    GlobalUtils::writeQvtFieldToJson(field, fields);
    // Making a writer costs more than writing a short list: one per thread
    // serves all (a writer keeps state while it writes).
    static thread_local const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    std::ostringstream text;
    writer->write(fields, &text);
    row.setAsString(kFieldList, QString::fromStdString(text.str()));
}
