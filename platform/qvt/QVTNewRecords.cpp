/*
 * Makes a run of records for one table and appends them in a single step. For each record, the
 * caller's fill describes the cells in a reused buffer, newRecord makes the record with its key
 * and defaults, and the cells are written over these. A value already in the field's stored form
 * goes straight into the cell; others go through a QVTRecord handle. A memo per column carries the
 * last field lookup and ASCII check from row to row. The records stay outside the table until
 * insertRecords takes the whole list.
 */
#include "QVTNewRecords.h"

#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTTable.h"

#include <algorithm>
#include <vector>

namespace qvt {

using qvtd::CellStore;
using qvtd::FieldSchemaData;
using qvtd::RecordData;
using qvtd::TableData;

namespace {

// What a column of cells had last: its field (as of a schema version),
// and the Latin-1 text found plain ASCII (rows often repeat a text, as the
// same characters).
struct ColumnMemo
{
    int index = -1;
    quint64 version = 0;
    const FieldSchemaData *field = nullptr;
    const char *asciiChars = nullptr;
    int asciiSize = -1;

    // The version is compared as well as the position, because evaluating a default in newRecord
    // may edit the schema between two rows. A position out of range gives null, which sends the
    // cell to the general path.
    const FieldSchemaData *fieldOf(const TableData &t, int i)
    {
        if (i != index || version != t.schema->version) {
            const auto &fields = t.schema->fields;
            index = i;
            version = t.schema->version;
            field = i >= 0 && size_t(i) < fields.size() ? fields[size_t(i)].get() : nullptr;
            asciiChars = nullptr;
        }
        return field;
    }
    // Only the address and size are compared, not the characters; this holds because the bytes
    // must stay unchanged during the whole call. Texts that fail are not remembered and are
    // checked again each time.
    bool ascii(const char *chars, int size)
    {
        if (chars == asciiChars && size == asciiSize)
            return true;
        if (!CellStore::isAscii(chars, size))
            return false;
        asciiChars = chars;
        asciiSize = size;
        return true;
    }
};

// The cell written without the general path when it is of the field's
// stored form, as the record's setters do for a record out of a table.
__attribute__((always_inline)) inline bool writeDirect(RecordData *r, const FieldSchemaData &f, const NewCell &c, ColumnMemo &memo, char **room)
{
    // Every test comes before the first write, so false means an untouched cell and the caller can
    // write it the general way.
    switch (c.kind) {
    case NewCell::Latin1:
        // Text beyond ASCII has to go through fromLatin1, and null chars must become a null
        // string, so both are left to writeGeneral.
        if (!c.chars || !isTextType(f.dataType) || c.size < 0 || !memo.ascii(c.chars, c.size))
            return false;
        // The cell may already hold a default from newRecord.
        r->values.clear(f.slot);
        r->values.packText(f.slot, c.chars, c.size, room);
        return true;
    case NewCell::UInt64:
        if (f.dataType != qdtUInt64)
            return false;
        r->values.setNumber(f.slot, c.number, CellStore::UInt);
        return true;
    case NewCell::Int64:
        // Unsigned 64-bit fields are kept apart because the tag decides how the bits read: all
        // ones is 18446744073709551615 as UInt but -1 as Int.
        if (!isIntegerType(f.dataType) || f.dataType == qdtUInt64)
            return false;
        r->values.setNumber(f.slot, c.number, CellStore::Int);
        return true;
    default:
        return false;
    }
}

// The record is in no table yet, so these writes raise no field events and leave no journal steps.
// An exception from here ends the call before anything is inserted.
void writeGeneral(const std::shared_ptr<RecordData> &r, const NewCell &c)
{
    QVTRecord rec(r);
    switch (c.kind) {
    case NewCell::Skip: return;
    case NewCell::Latin1: rec.setAsString(c.index, c.chars ? QString::fromLatin1(c.chars, c.size) : QString()); return;
    case NewCell::Text: rec.setAsString(c.index, c.text ? *c.text : QString()); return;
    case NewCell::UInt64: rec.setAsUInt64(c.index, c.number); return;
    case NewCell::Int64: rec.setAsInt64(c.index, qint64(c.number)); return;
    }
}

} // namespace

void appendNewRecords(const QVTTable &table, int cellsPerRecord, int count, FillCells fill, void *context,
                      MadeRecord *made)
{
    const std::shared_ptr<TableData> t = table.data();
    if (!t)
        throw KRVException(QStringLiteral("appendNewRecords on a null table"), KRVException::State);
    if (count <= 0)
        return;
    std::vector<NewCell> cellsOfRecord(size_t(std::max(cellsPerRecord, 0)));
    std::vector<std::shared_ptr<RecordData>> recs;
    recs.reserve(size_t(count));
    // Columns from the ninth on share the spare memo. They push out each other's entries, which
    // costs lookups but not correctness, since fieldOf compares the position.
    constexpr int kMemos = 8;
    ColumnMemo memos[kMemos];
    ColumnMemo spare;
    for (int i = 0; i < count; ++i) {
        // Without this, a cell that fill leaves alone would repeat the previous record's value.
        std::fill(cellsOfRecord.begin(), cellsOfRecord.end(), NewCell{});
        fill(context, i, cellsOfRecord.data());
        const NewCell *cells = cellsOfRecord.data();
        // Room for the ASCII texts in the record's own block.
        size_t extra = 0;
        for (int k = 0; k < cellsPerRecord; ++k) {
            const NewCell &c = cells[k];
            if (c.kind == NewCell::Latin1 && c.size > 0)
                extra += CellStore::packedBytes(c.size);
        }
        char *room = nullptr;
        // A key drawn from the table's counter is spent here, so a later throw leaves a gap in the
        // keys although nothing is appended.
        std::shared_ptr<RecordData> r = qvtd::newRecord(t, extra, &room);
        for (int k = 0; k < cellsPerRecord; ++k) {
            const NewCell &c = cells[k];
            if (c.kind == NewCell::Skip)
                continue;
            ColumnMemo &memo = k < kMemos ? memos[k] : spare;
            const FieldSchemaData *f = memo.fieldOf(*t, c.index);
            if (!f || !writeDirect(r.get(), *f, c, memo, &room))
                writeGeneral(r, c);
        }
        // These pointers own nothing; the list, and then the table, keeps the record alive.
        if (made)
            made[i] = MadeRecord{r.get(), QVTRecordRef(r.get())};
        recs.push_back(std::move(r));
    }
    qvtd::insertRecords(t, std::move(recs), -1);
}

} // namespace qvt
