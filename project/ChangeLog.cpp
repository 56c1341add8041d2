// Recording: the handlers the log attaches to the main model's tables, and
// what an insert, a delete or a field's edit does to the record's row.
#include "ChangeLog_p.h"

#include <QVTDatabase.h>
#include <QVTEventViews.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <iterator>

namespace {

const QString kChangeLog = QStringLiteral("change_log");
const QString kTableRevision = QStringLiteral("table_revision");
const QString kName = QStringLiteral("name");
const QString kAction = QStringLiteral("action");
// The spelling must match the log table's column, since attach finds the field's position by this
// text.
const QString kFieldList = QStringLiteral("feild_list");

bool untrackedField(const QString &name)
{
    return name == QLatin1String("sys_revision") || name == QLatin1String("sys_create_time")
        || name == QLatin1String("sys_creator_id") || name == QLatin1String("sys_modifier_id");
}

// Runs fn on the tables of "DB" that the log follows. A null model, or one without "DB", gives no
// calls, so attach and detach may pass an empty model.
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

} // namespace

namespace changelog {

const QString kRecordId = QStringLiteral("record_id");

} // namespace changelog

using changelog::appendQuoted;
using changelog::kRecordId;

// The handlers are attached and detached by handle, and each carries this as a plain pointer.
// onRecordInserted queues a row, and the second callback of m_insertHandler writes the queue out.
// While a batch is open that callback does nothing and the rows go on waiting.
ChangeLog::ChangeLog()
    : m_json(std::make_unique<JsonState>())
    , m_insertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordInserted(r); },
          [](void *owner) {
              ChangeLog *log = static_cast<ChangeLog *>(owner);
              if (log->m_batchDepth == 0)
                  log->appendPending();
          }))
    , m_deleteHandler(std::make_unique<QVTAfterDeleteRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordDeleted(r); }))
    , m_updateHandler(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ChangeLog::onFieldUpdated))
    , m_logInsertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onLogRowInserted(r); }))
    , m_logDeleteHandler(std::make_unique<QVTAfterDeleteRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onLogRowDeleted(r); }))
    , m_logUpdateHandler(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ChangeLog::onLogFieldUpdated))
{
}

ChangeLog::~ChangeLog()
{
    // The handlers point at this object, so they must leave the tables before it goes.
    detach();
}

const QSet<QString> &ChangeLog::ignoredTables()
{
    // The log is in its own list: recording its rows would add a row for every row added.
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
    // Another model gets a full detach, so rows still waiting go to the old log before m_table
    // changes. The same model again only drops the log's own events, which are attached afresh
    // below with an empty index.
    if (!m_model.isNull() && !(m_model == mainModel))
        detach();
    if (!m_table.isNull())
        detachLogEvents();
    m_model = mainModel;
    m_table = mainModel.isNull() ? QVTTable() : mainModel.findTable(QStringLiteral("DB"), kChangeLog);
    resetEntries();
    m_col = Columns();
    if (!m_table.isNull()) {
        const QVTFieldSchemas fields = m_table.tableSchema().fieldSchemas();
        m_col.name = fields.indexOf(kName);
        m_col.recordId = fields.indexOf(kRecordId);
        m_col.action = fields.indexOf(kAction);
        m_col.fieldList = fields.indexOf(kFieldList);
        // Nothing looks up the log's rows by their own key: appends file none.
        m_table.setKeyIndexOnDemand(true);
        attachAfterInsertRecordEvent(m_table, m_logInsertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(m_table, m_logDeleteHandler->handle(), true, true);
        if (m_col.recordId >= 0)
            attachAfterUpdateFieldEvent(m_table, kRecordId, m_logUpdateHandler->handle(), true, true);
    }
    // The tables are watched even when the model has no "change_log"; the handlers then return
    // early on the null m_table.
    forEachWatchedTable(mainModel, [this](const QVTTable &table) {
        attachAfterInsertRecordEvent(table, m_insertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true, true);
        attachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true, true);
    });
}

void ChangeLog::setSuspended(bool on)
{
    // Before the flag changes, so that what was seen while recording still reaches the log.
    appendPending();
    m_suspended = on;
}

void ChangeLog::detach()
{
    // The order matters: waiting rows join the log first, then the handlers come off while m_model
    // and m_table still name the tables, and those are let go of last.
    appendPending();
    forEachWatchedTable(m_model, [this](const QVTTable &table) {
        detachAfterInsertRecordEvent(table, m_insertHandler->handle(), true);
        detachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true);
        detachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true);
    });
    if (!m_table.isNull())
        detachLogEvents();
    resetEntries();
    m_model = QVTModel();
    m_table = QVTTable();
    m_json->row = QVTRecord();
}

bool ChangeLog::watches(const QString &tableName) const
{
    return !m_suspended && !m_table.isNull() && tableName != kTableRevision;
}

void ChangeLog::onRecordInserted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    const qvt::RecordEventView v = qvt::recordEventView(intf);
    if (!v.record)
        return;
    const QString &tableName = *v.table;
    if (!watches(tableName))
        return;
    const quint64 id = v.record.id64();
    if (Waiting *w = waiting(tableName, id)) {
        // A waiting "inserted" row says all there is to say.
        if (w->action != Inserted) {
            // An "updated" row waiting under this id becomes the "inserted" one in place, without
            // a second row. Its fields go, since an inserted row carries no field list.
            w->action = Inserted;
            w->fields.clear();
        }
        return;
    }
    addWaiting(tableName, id, Inserted);
    // A few hundred rows at a time: the records are still at hand when
    // their rows join the log.
    if (m_pending.size() >= size_t(PendingIds::kRows))
        appendPending();
}

// Folds a delete into the net effect: insert then delete removes the row, update then delete turns
// action 2 into 3, and a record without a row gets a new one with action 3.
void ChangeLog::onRecordDeleted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    // The record's insert may still be waiting. Without this, findEntry would miss it, and the log
    // would gain a "deleted" row now and the "inserted" one later.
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

// Tries the recent places, then the whole list, then makes a new entry. unique_ptr keeps each
// FieldInfo at its address while the vector grows, so pointers in waiting rows and m_recentFields
// stay good.
const ChangeLog::FieldInfo *ChangeLog::fieldInfo(const qvt::FieldEventView &v)
{
    // The kept texts hold their characters: the same address is the same
    // text.
    const auto same = [&v](const FieldInfo &f) {
        return f.field == v.field && f.name.constData() == v.name->constData()
            && f.table.constData() == v.table->constData();
    };
    // The four lowest address bits are dropped and the rest picks one of 16 places: 0x1230 gives
    // 0x123, place 3. recent is a reference, so the assignments below fill that place.
    const FieldInfo *&recent = m_recentFields[(quintptr(v.field) >> 4) % kRecentFields];
    if (recent && same(*recent))
        return recent;
    for (const auto &f : m_fieldInfos)
        if (same(*f))
            return recent = f.get();
    // Waiting rows point here: the list is let go of only when none wait.
    constexpr size_t kFieldInfos = 256;
    if (m_fieldInfos.size() >= kFieldInfos && m_pending.empty()) {
        m_fieldInfos.clear();
        // These point into the list just cleared; a place left set would be read through by same.
        std::fill(std::begin(m_recentFields), std::end(m_recentFields), nullptr);
    }
    auto f = std::make_unique<FieldInfo>();
    f->field = v.field;
    f->name = *v.name;
    f->table = *v.table;
    f->index = qvt::fieldIndex(v.record, v.field);
    f->logged = !untrackedField(f->name) && f->table != kTableRevision;
    f->key = f->name.toUtf8().toStdString();
    // When the key cannot be quoted here, quoted is false and appendMember takes the generic way.
    f->quoted = appendQuoted(f->prefix, f->key.data(), f->key.size());
    f->prefix += " : ";
    m_fieldInfos.push_back(std::move(f));
    return recent = m_fieldInfos.back().get();
}

void ChangeLog::logFieldUpdate(IQVTField *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    const qvt::FieldEventView v = qvt::fieldEventView(intf);
    if (!v.record || v.kind == qfkCalculated)
        return;
    const FieldInfo *info = fieldInfo(v);
    if (!info->logged)
        return;
    const QString &tableName = info->table;
    const quint64 id = v.record.id64();
    // An edit of a record whose "inserted" row still waits changes nothing
    // in the log: the rows may go on waiting. A waiting "updated" row takes
    // the field.
    if (Waiting *w = waiting(tableName, id)) {
        if (w->action == Updated)
            w->wrote(info);
        return;
    }
    // In a batch an entry already in the log is edited in place, and a new
    // one waits behind the others.
    if (m_batchDepth == 0)
        appendPending();
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull() && m_batchDepth > 0) {
        // Only the fields are noted, not their values: listOf reads those from w.row when it
        // writes the list, so a field edited twice gives its last value. w points into m_pending
        // and must not be used after appendPending.
        addWaiting(tableName, id, Updated);
        Waiting &w = m_pending.back();
        w.record = v.record.record();
        w.row = v.record;
        w.wrote(info);
        if (m_pending.size() >= size_t(PendingIds::kRows))
            appendPending();
        return;
    }
    if (row.isNull()) {
        // A new entry gets its field list before it joins the log: one
        // append and no second write.
        JsonState &j = *m_json;
        // j.fields is about to be refilled, so it stops standing for the entry it belonged to.
        // writeFields ties it to the new row.
        j.row = QVTRecord();
        j.fields.members.clear();
        std::string line;
        if (j.appendMember(*info, v.record, line))
            j.fields.put(info->key, std::move(line));
        row = newEntry(tableName, id, Updated);
        writeFields(row);
        m_table.append(row);
        // writeFields took recNo before the row had its place in the log. findEntry compares it,
        // so it is taken again after the append.
        j.recNo = row.recNo();
        return;
    }
    const int action = row.asInteger(m_col.action);
    // Either action already covers the edit, so no field list is written. A value other than 1, 2
    // or 3, such as 0, becomes 2 below.
    if (action == Inserted || action == Deleted)
        return;
    if (action != Updated)
        row.setAsInteger(m_col.action, Updated);
    // The list belongs to m_json and writeFields writes that same one, so fieldsOf must not be
    // called for another row in between.
    FieldList &fields = fieldsOf(row);
    std::string line;
    if (m_json->appendMember(*info, v.record, line))
        fields.put(info->key, std::move(line));
    writeFields(row);
}
