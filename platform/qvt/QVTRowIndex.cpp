// The rows of a table by a value of theirs: slots, their forms and growth.
#include "QVTRowIndex.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

QVTRowIndex::Block::Block(size_t bytes)
    : m_data(std::calloc(1, bytes))
{
    if (!m_data)
        throw std::bad_alloc();
}

QVTRowIndex::Block::Block(Block &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
{
}

QVTRowIndex::Block &QVTRowIndex::Block::operator=(Block &&other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

QVTRowIndex::Block::~Block()
{
    std::free(m_data);
}

void QVTRowIndex::allocate()
{
    m_slotBlock = Block();
    m_size = size_t(1) << m_order;
    // A byte of marks a slot behind the slots.
    m_slotBlock = Block(m_size * (sizeof(quint64) + 1));
    m_slots = static_cast<quint64 *>(m_slotBlock.data());
    m_marks = reinterpret_cast<quint8 *>(m_slots + m_size);
}

void QVTRowIndex::invalidate()
{
    // The slots hold no handles: a room of a moderate size stays for the
    // next read, which would grow to it again (a rollback takes back
    // the rows of one edit after another).
    m_valid = false;
    m_filled = 0;
    m_gone = 0;
    if (m_size > kKeptSlots) {
        m_slotBlock = Block();
        m_slots = nullptr;
        m_marks = nullptr;
        m_size = 0;
        m_order = 0;
    }
}

void QVTRowIndex::giveUp()
{
    invalidate();
    m_wanted = true;
}

void QVTRowIndex::read(const QVTTable &table, int valueColumn)
{
    const int n = table.recordCount();
    int order = 10;
    while ((size_t(1) << order) < size_t(n) * 2)
        ++order;
    if (m_slots && order <= m_order && m_size <= kKeptSlots) {
        std::memset(static_cast<void *>(m_slots), 0, m_size * (sizeof(quint64) + 1));
    } else {
        m_order = order;
        allocate();
    }
    // The narrowest form whose tag and mark hold the home slot.
    m_shift = m_formLimit;
    m_tagged = m_formLimit > 0 && m_order <= kKnownBits;
    m_filled = 0;
    m_gone = 0;
    m_valid = true;
    m_wanted = false;
    rows = n;
    searches = 0;
    rewrites = 0;
    ++reads;
    for (int i = 0; i < n; ++i) {
        const QVTRecordRef row = table.recordRef(i);
        add(row.asUInt64(valueColumn), row);
    }
}

void QVTRowIndex::widenFor(QVTRecordRef row)
{
    const quint64 a = quint64(quintptr(row.d));
    // An 8-byte alignment keeps a tag one bit shorter; anything else
    // keeps no tag.
    widenTo(m_shift == 4 && (a >> kAddressBits) == 0 && (a & 7) == 0 ? 3 : 0);
}

void QVTRowIndex::widenTo(int shift)
{
    if (!m_tagged || shift >= m_shift)
        return;
    const int oldShift = m_shift;
    const quint64 low = (quint64(1) << addressBits()) - 1;
    // The shorter tag and the mark must still hold the home slot.
    m_shift = shift;
    m_tagged = shift > 0 && m_order <= kKnownBits;
    for (size_t i = 0; i < m_size; ++i) {
        const quint64 s = m_slots[i];
        if (s <= kGone)
            continue;
        const quint64 address = (s & low) << oldShift;
        m_slots[i] = m_tagged ? (s >> addressBits() << addressBits()) | (address >> m_shift) : address;
    }
}

void QVTRowIndex::grow()
{
    // Removals leave their slots behind: with most of them gone the table
    // is only cleared of them.
    const size_t live = m_filled - m_gone;
    const int order = (live + 1) * 2 <= m_size ? m_order : m_order + 1;
    if (!m_tagged || order > kKnownBits) {
        // Untagged slots tell no home without reading their rows, which
        // may be gone by now: the table is read again.
        giveUp();
        return;
    }
    const Block oldBlock = std::move(m_slotBlock);
    const quint64 *old = m_slots;
    const quint8 *oldMarks = m_marks;
    const size_t oldSize = m_size;
    m_order = order;
    allocate();
    // The slots keep their order: the new table is written front to back.
    for (size_t i = 0; i < oldSize; ++i) {
        const quint64 s = old[i];
        if (s <= kGone)
            continue;
        size_t at = homeOf(s, oldMarks[i]);
        while (m_slots[at])
            at = next(at);
        m_slots[at] = s;
        m_marks[at] = oldMarks[i];
    }
    m_filled = live;
    m_gone = 0;
}

bool QVTRowIndex::makeRoom(QVTRecordRef row)
{
    if (!fits(row))
        widenFor(row);
    // At most three in four slots used: a long table's slots are fresh
    // memory, which costs more than a longer probe.
    if ((m_filled + 1) * 4 > m_size * 3)
        grow();
    return m_valid;
}

bool QVTRowIndex::remove(quint64 value, QVTRecordRef row)
{
    if (m_size == 0 || !fits(row))
        return false;
    const quint64 hash = hashOf(value);
    const quint64 slot = pack(hash, row);
    const quint8 mark = markOf(value);
    for (size_t at = home(hash); m_slots[at]; at = next(at))
        if (m_slots[at] == slot && m_marks[at] == mark) {
            // Left as gone: the probes of later slots pass it.
            m_slots[at] = kGone;
            ++m_gone;
            return true;
        }
    return false;
}

QVTRecord QVTRowIndex::find(quint64 value, const QString &text, int valueColumn, int textColumn) const
{
    QVTRecord best;
    if (m_size == 0)
        return best;
    const quint64 hash = hashOf(value);
    const quint8 mark = markOf(value);
    for (size_t at = home(hash); m_slots[at]; at = next(at)) {
        const quint64 s = m_slots[at];
        if (s == kGone || !tagMatches(s, hash) || m_marks[at] != mark)
            continue;
        // Each slot's row is in the table while the index is followed.
        const QVTRecordRef row = rowOf(s);
        if (row.asUInt64(valueColumn) != value)
            continue;
        QLatin1String latin1;
        QStringView units;
        switch (row.textOf(textColumn, &latin1, &units)) {
        case QVTRecordRef::Latin1Text:
            if (text != latin1)
                continue;
            break;
        case QVTRecordRef::WideText:
            if (QStringView(text) != units)
                continue;
            break;
        case QVTRecordRef::NoText:
            if (row.asString(textColumn) != text)
                continue;
            break;
        }
        const QVTRecord r = row.record();
        if (best.isNull() || r.recNo() < best.recNo())
            best = r;
    }
    return best;
}

