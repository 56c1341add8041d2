// The log's rows: the index of its rows by record id, followed through the
// log's own events, the look-up of a record's row and the making of new
// rows.
#include "ChangeLog_p.h"

#include <QVTEventViews.h>

using changelog::kRecordId;


void ChangeLog::detachLogEvents()
{
    detachAfterInsertRecordEvent(m_table, m_logInsertHandler->handle(), true);
    detachAfterDeleteRecordEvent(m_table, m_logDeleteHandler->handle(), true);
    detachAfterUpdateFieldEvent(m_table, kRecordId, m_logUpdateHandler->handle(), true);
}

void ChangeLog::resetEntries()
{
    const int limit = m_entries.formLimit();
    m_entries = QVTRowIndex();
    m_entries.limitForm(limit);
}

void ChangeLog::limitEntryForm(int shift)
{
    m_entries.limitForm(shift);
}

bool ChangeLog::entriesUsable()
{
    if (m_col.recordId < 0 || m_col.name < 0)
        return false;
    const int count = m_table.recordCount();
    const bool followed = m_entries.valid() && m_entries.rows == count && m_entries.stamp == m_table.layoutStamp();
    // Slots of rows long gone are dropped by reading the log again.
    const bool crowded = followed && m_entries.listed() > 2 * size_t(count) + 4096;
    if (followed && !crowded)
        return true;
    if (!followed && m_entries.reads > 0 && !m_entries.wanted()) {
        m_entries.invalidate();
        // A long log is read again once the searches made meanwhile cost
        // about as much.
        if (count >= 4096 && ++m_entries.searches < 64 + count / 16)
            return false;
    }
    m_entries.read(m_table, m_col.recordId);
    m_entries.stamp = m_table.layoutStamp();
    return true;
}

void ChangeLog::followLogStamp()
{
    const quint64 now = m_table.layoutStamp();
    if (m_entries.stamp + 1 == now)
        m_entries.stamp = now;
}

void ChangeLog::onLogRowInserted(IQVTRecord *intf)
{
    if (!m_entries.valid())
        return;
    ++m_entries.rows;
    followLogStamp();
    if (m_joiningNow && m_joinAt < m_joinMade.size() && m_joinMade[m_joinAt].record == intf) {
        const size_t at = m_joinAt++;
        // The slot of a row a few events on, fetched while these come.
        if (at + kAhead < m_joinMade.size())
            m_entries.prefetchAdd(m_joinCells[(at + kAhead) * kCellsPerEntry + 1].number);
        m_entries.add(m_joinCells[at * kCellsPerEntry + 1].number, m_joinMade[at].row);
        return;
    }
    const QVTRecordRef row = qvt::recordEventView(intf).record;
    m_entries.add(row.asUInt64(m_col.recordId), row);
}

void ChangeLog::onLogRowDeleted(IQVTRecord *intf)
{
    if (!m_entries.valid())
        return;
    const QVTRecord row(intf);
    --m_entries.rows;
    followLogStamp();
    // A row without its slot, or one whose record id was rewritten, may
    // have another slot: the index lets go of it all.
    if (!m_entries.remove(row.asUInt64(m_col.recordId), row.ref()) || m_entries.rewrites > 0)
        m_entries.invalidate();
}

void ChangeLog::onLogFieldUpdated(IQVTField *field, bool)
{
    if (!field || !m_entries.valid())
        return;
    const QVTRecord row = field->record();
    if (row.isInTable()) {
        // Its slot under the old id stays, passed over by look-ups.
        m_entries.add(row.asUInt64(m_col.recordId), row.ref());
        ++m_entries.rewrites;
    }
}

QVTRecord ChangeLog::findEntry(const QString &tableName, quint64 recordId)
{
    if (m_table.isNull())
        return QVTRecord();
    if (entriesUsable())
        return m_entries.find(recordId, tableName, m_col.recordId, m_col.name);
    // The entry written last, while it stays where it was: several fields
    // of one record change in a row.
    const JsonState &j = *m_json;
    if (!j.row.isNull() && j.row.asUInt64(m_col.recordId) == recordId && j.row.isInTable() && j.row.recNo() == j.recNo
        && j.row.table() == m_table && j.row.asString(m_col.name) == tableName)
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

const QByteArray *ChangeLog::latin1Name(const QString &tableName)
{
    if (m_latin1Of.isNull() || (m_latin1Of.constData() != tableName.constData() && m_latin1Of != tableName)) {
        m_latin1Of = tableName;
        m_latin1Name = tableName.toLatin1();
        m_nameIsLatin1 = QString::fromLatin1(m_latin1Name) == tableName;
    }
    return m_nameIsLatin1 ? &m_latin1Name : nullptr;
}

QVTRecord ChangeLog::newEntry(const QString &tableName, quint64 recordId, int action, const std::string *fieldList)
{
    // The texts go into the row's own block.
    const QByteArray *name = latin1Name(tableName);
    QVTRecord row;
    if (name) {
        const QVTTable::NewText nameText{m_col.name, name->constData(), name->size()};
        row = fieldList ? m_table.newRecord({nameText, {m_col.fieldList, fieldList->data(), int(fieldList->size())}})
                        : m_table.newRecord({nameText});
    } else {
        row = fieldList ? m_table.newRecord({{m_col.fieldList, fieldList->data(), int(fieldList->size())}})
                        : m_table.newRecord();
        row.setAsString(m_col.name, tableName);
    }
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
