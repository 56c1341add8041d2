// The rows waiting to join the log: kept while an append raises its
// events or a batch lasts, then looked up together and appended in one
// step, in the order they came.
#include "ChangeLog_p.h"

#include <algorithm>
#include <cstring>
#include <utility>


void ChangeLog::beginBatch()
{
    ++m_batchDepth;
}

void ChangeLog::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        appendPending();
}

void ChangeLog::appendPending()
{
    if (m_pending.empty())
        return;
    const std::vector<Waiting> pending = std::exchange(m_pending, {});
    const std::vector<QString> names = std::exchange(m_pendingNames, {});
    m_pending.reserve(size_t(PendingIds::kRows));
    m_pendingIds.clear();
    if (m_table.isNull())
        return;
    // The cells and texts are kept for the next time, unless these rows
    // join while others do.
    const bool nested = m_joiningNow;
    std::vector<qvt::NewCell> nestedCells;
    std::string nestedTexts;
    std::vector<qvt::NewCell> &cells = nested ? nestedCells : m_joinCells;
    std::string &texts = nested ? nestedTexts : m_joinTexts;
    // Room for every row, the unused cells left as made.
    cells.assign(pending.size() * kCellsPerEntry, qvt::NewCell());
    texts.clear();
    // The Latin-1 name last put into texts, by the address of its text.
    const QChar *lastName = nullptr;
    size_t lastNameAt = 0;
    int lastNameSize = -1;
    // An inserted record's entry is looked up now, its slot fetched a few
    // rows ahead; an "updated" row waits only for a record that had none.
    const bool indexed = entriesUsable();
    int count = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (indexed && i + kFindAhead < pending.size() && pending[i + kFindAhead].action == Inserted)
            m_entries.prefetchFind(pending[i + kFindAhead].id);
        const Waiting &w = pending[i];
        const QString &table = names[w.name];
        if (w.action == Inserted) {
            QVTRecord row;
            if (!indexed)
                row = findEntry(table, w.id);
            else if (m_entries.mayList(w.id))
                row = m_entries.find(w.id, table, m_col.recordId, m_col.name);
            if (!row.isNull()) {
                row.setAsInteger(m_col.action, Inserted);
                row.setDataIsNull(m_col.fieldList, true);
                continue;
            }
        }
        // Latin-1 texts are placed by their offset in texts until all are
        // in (texts may move meanwhile). The cells are written in place.
        if (table.constData() != lastName) {
            const QByteArray *latin1 = latin1Name(table);
            lastName = table.constData();
            lastNameSize = latin1 ? latin1->size() : -1;
            if (latin1) {
                lastNameAt = texts.size();
                texts.append(latin1->constData(), size_t(latin1->size()));
            }
        }
        qvt::NewCell *c = &cells[size_t(count) * kCellsPerEntry];
        qvt::NewCell &name = c[0];
        name.index = m_col.name;
        if (lastNameSize >= 0) {
            name.kind = qvt::NewCell::Latin1;
            name.size = lastNameSize;
            name.number = lastNameAt;
        } else {
            name.kind = qvt::NewCell::Text;
            name.text = &table;
        }
        c[1].index = m_col.recordId;
        c[1].kind = qvt::NewCell::UInt64;
        c[1].number = w.id;
        c[2].index = m_col.action;
        c[2].kind = qvt::NewCell::Int64;
        c[2].number = quint64(qint64(w.action));
        if (w.action == Updated) {
            const std::string &list = m_json->listOf(w);
            c[3].index = m_col.fieldList;
            c[3].kind = qvt::NewCell::Latin1;
            c[3].size = int(list.size());
            c[3].number = texts.size();
            texts += list;
        }
        ++count;
    }
    if (count == 0)
        return;
    cells.resize(size_t(count) * kCellsPerEntry);
    for (qvt::NewCell &c : cells)
        if (c.kind == qvt::NewCell::Latin1) {
            c.chars = texts.data() + c.number;
            c.number = 0;
        }
    // Each row's cells are copied from cells as the row is made.
    const qvt::FillCells fromCells = [](void *all, int row, qvt::NewCell *rowCells) {
        std::copy_n(static_cast<const qvt::NewCell *>(all) + size_t(row) * kCellsPerEntry, kCellsPerEntry, rowCells);
    };
    // The log's insert events file each row in the entry index: those of
    // these rows (not of rows joining within) by what they were made with.
    if (nested) {
        qvt::appendNewRecords(m_table, kCellsPerEntry, count, fromCells, cells.data());
        return;
    }
    struct Joined {
        ChangeLog *log;
        ~Joined()
        {
            log->m_joiningNow = false;
            log->m_joinMade.clear();
        }
    } joined{this};
    m_joiningNow = true;
    m_joinMade.assign(size_t(count), qvt::MadeRecord());
    m_joinAt = 0;
    if (indexed)
        for (size_t at = 0; at < kAhead && at < size_t(count); ++at)
            m_entries.prefetchAdd(cells[at * kCellsPerEntry + 1].number);
    qvt::appendNewRecords(m_table, kCellsPerEntry, count, fromCells, cells.data(), m_joinMade.data());
}

ChangeLog::Waiting *ChangeLog::waiting(const QString &tableName, quint64 recordId)
{
    if (!m_pendingIds.contains(recordId))
        return nullptr;
    // Most often the record that came last.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        if (it->id == recordId
            && (m_pendingNames[it->name].constData() == tableName.constData() || m_pendingNames[it->name] == tableName))
            return &*it;
    return nullptr;
}

void ChangeLog::addWaiting(const QString &tableName, quint64 recordId, int action)
{
    // The rows of one table most often come together: its name is kept once.
    if (m_pendingNames.empty()
        || (m_pendingNames.back().constData() != tableName.constData() && m_pendingNames.back() != tableName))
        m_pendingNames.push_back(tableName);
    m_pending.emplace_back(quint32(m_pendingNames.size() - 1), recordId, action);
    m_pendingIds.insert(recordId);
}

void ChangeLog::PendingIds::clear()
{
    if (m_count == 0)
        return;
    std::memset(m_used, 0, sizeof m_used);
    m_count = 0;
}
