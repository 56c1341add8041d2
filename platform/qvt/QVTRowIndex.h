#pragma once
// Rows of one table by a 64-bit value of theirs (such as a column of
// record ids), for an owner that follows the table's own insert, delete
// and field events and so keeps it in step without a handle per row:
// look-ups of values most rows lack read no row. The owner adds a row
// with its insert event and removes it with its delete event; rows that go
// without events (rollbacks, clears, loads) are never read again once the
// owner sees the table's row count or layoutStamp differ from what it
// followed: it then invalidates the index and reads the table again.
#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QtGlobal>

#include <cstddef>

class QVTRowIndex
{
public:
    bool valid() const { return m_valid; }
    void invalidate();
    // Given up because it could not grow in place: read the table again
    // at the next look-up.
    bool wanted() const { return m_wanted; }
    void giveUp();
    // Every row of the table, by its value in the column.
    void read(const QVTTable &table, int valueColumn);
    // Defined here, to be inlined.
    void add(quint64 value, QVTRecordRef row)
    {
        if (!m_valid || ((!fits(row) || (m_filled + 1) * 4 > m_size * 3) && !makeRoom(row)))
            return;
        const quint64 hash = hashOf(value);
        const quint64 slot = pack(hash, row);
        const quint8 mark = markOf(value);
        size_t at = home(hash);
        size_t gone = m_size;
        for (; m_slots[at]; at = next(at)) {
            if (m_slots[at] == slot && m_marks[at] == mark)
                return;
            if (m_slots[at] == kGone && gone == m_size)
                gone = at;
        }
        if (gone != m_size) {
            at = gone;
            --m_gone;
        } else {
            ++m_filled;
        }
        m_slots[at] = slot;
        m_marks[at] = mark;
    }
    // Drops the row's slot under the id; false when it has none there.
    bool remove(quint64 value, QVTRecordRef row);
    // Fetch ahead the slots find and add of the id will read.
    void prefetchFind(quint64 value) const { prefetch<0>(value); }
    void prefetchAdd(quint64 value) const { prefetch<1>(value); }
    // Whether find may give a row: false for most ids that have none,
    // without reading a row.
    bool mayList(quint64 value) const
    {
        if (m_size == 0)
            return false;
        const quint64 hash = hashOf(value);
        const quint8 mark = markOf(value);
        for (size_t at = home(hash); m_slots[at]; at = next(at))
            if (m_slots[at] != kGone && tagMatches(m_slots[at], hash) && m_marks[at] == mark)
                return true;
        return false;
    }
    // The first row in table order with the value in valueColumn and the
    // text in textColumn.
    QVTRecord find(quint64 value, const QString &text, int valueColumn, int textColumn) const;
    size_t listed() const { return m_filled - m_gone; }
    // The narrowest form of slot to use from now on: rows' addresses
    // of a 16-byte (4) or 8-byte (3) alignment with the tag, or the
    // addresses alone (0). For tests of the wider forms.
    void limitForm(int shift)
    {
        m_formLimit = shift;
        if (m_valid)
            widenTo(shift);
    }
    int formLimit() const { return m_formLimit; }
    // The owner's account of what it followed, kept with the index:
    int rows = 0;         // the table's rows followed
    quint64 stamp = 0;    // and its layout stamp
    int searches = 0;     // searches of the table while not valid
    int reads = 0;        // reads of the whole table
    int rewrites = 0;     // values rewritten since the last read

private:
    // A slot is 0 when free, kGone where a row was removed, or a row:
    // tagged, the row's address shifted right by m_shift below the top
    // bits of its id's hash (the tag), or untagged, the address alone.
    // The tag and the mark beside it tell the home slot, so the table
    // grows without reading a row, and a look-up reads only rows whose
    // tag and mark match. Rows whose address does not fit (or a table
    // too large for them) take a wider form: an untagged table reads
    // each row it passes, and grows by reading the table again.
    static constexpr quint64 kGone = 1;
    static constexpr int kAddressBits = 47; // user space
    // Zeroed memory (a large block comes from the system cleared).
    class Block
    {
    public:
        Block() = default;
        explicit Block(size_t bytes);
        Block(Block &&other) noexcept;
        Block &operator=(Block &&other) noexcept;
        ~Block();
        void *data() const { return m_data; }

    private:
        void *m_data = nullptr;
    };
    // The most slots whose room outlasts invalidate.
    static constexpr size_t kKeptSlots = size_t(1) << 18;
    // Room for 2^m_order slots, all cleared.
    void allocate();
    // Defined here, to be inlined.
    static quint64 hashOf(quint64 id) { return id * 0x9E3779B97F4A7C15ULL; }
    // The eight bits of the hash below a 20-bit tag, kept beside each
    // slot: a row is read only when its tag and mark both match, and
    // with the tag they tell the home of a table of up to 2^28 slots.
    static constexpr int kKnownBits = 28;
    static quint8 markOf(quint64 id) { return quint8(hashOf(id) >> (64 - kKnownBits)); }
    // The home of a tagged slot from its tag and mark.
    size_t homeOf(quint64 slot, quint8 mark) const
    {
        return size_t(((slot >> (64 - kKnownBits + 8)) << 8 | mark) >> (kKnownBits - m_order));
    }
    size_t home(quint64 hash) const { return size_t(hash >> (64 - m_order)); }
    size_t next(size_t at) const { return (at + 1) & (m_size - 1); }
    int addressBits() const { return kAddressBits - m_shift; }
    int tagBits() const { return 64 - addressBits(); }
    bool fits(QVTRecordRef row) const
    {
        const quint64 a = quint64(quintptr(row.d));
        return !m_tagged || ((a >> kAddressBits) == 0 && (a & ((quint64(1) << m_shift) - 1)) == 0);
    }
    quint64 pack(quint64 hash, QVTRecordRef row) const
    {
        const quint64 a = quint64(quintptr(row.d));
        if (!m_tagged)
            return a;
        return (a >> m_shift) | (hash >> addressBits() << addressBits());
    }
    QVTRecordRef rowOf(quint64 slot) const
    {
        if (m_tagged)
            slot = (slot & ((quint64(1) << addressBits()) - 1)) << m_shift;
        return QVTRecordRef(reinterpret_cast<const qvtd::RecordData *>(quintptr(slot)));
    }
    bool tagMatches(quint64 slot, quint64 hash) const { return !m_tagged || ((slot ^ hash) >> addressBits()) == 0; }
    template <int Write>
    void prefetch(quint64 value) const
    {
        if (m_size != 0) {
            const size_t at = home(hashOf(value));
            __builtin_prefetch(&m_slots[at], Write);
            __builtin_prefetch(&m_marks[at], 1);
        }
    }
    // Room for the row in a form its address fits in; false when the
    // index was given up instead.
    bool makeRoom(QVTRecordRef row);
    // Takes a form the row's address fits in.
    void widenFor(QVTRecordRef row);
    // Rewrites the slots in the form of the shift (or untagged), if
    // that is wider.
    void widenTo(int shift);
    void grow();
    Block m_slotBlock;
    quint64 *m_slots = nullptr;
    quint8 *m_marks = nullptr;
    size_t m_size = 0; // 2^m_order
    int m_order = 0;
    size_t m_filled = 0; // slots not free
    size_t m_gone = 0;   // of them kGone
    int m_shift = 4;
    bool m_tagged = true;
    int m_formLimit = 4;
    bool m_valid = false;
    bool m_wanted = false;
};
