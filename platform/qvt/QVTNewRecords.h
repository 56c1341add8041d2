#pragma once
// Many new records of one table made and appended in one step, for writers
// that add thousands of small records: no handle per record.
#include <QString>
#include <QtGlobal>

class QVTTable;

namespace qvt {

// A cell of a new record: the field's position and its value.
struct NewCell
{
    enum Kind : quint8 {
        Skip,   // left as newRecord makes it
        Latin1, // chars/size, written as QVTTable::NewText writes them
        Text,   // *text, written as setAsString writes it
        UInt64, // number, as setAsUInt64 writes it
        Int64,  // qint64(number), as setAsInt64 writes it
    };
    int index = -1;
    Kind kind = Skip;
    int size = 0;
    const char *chars = nullptr;
    const QString *text = nullptr;
    quint64 number = 0;
};

// Makes count records as QVTTable::newRecord makes them (key, defaults),
// writes cellsPerRecord cells into each (cells holds count *
// cellsPerRecord, record by record), and appends them at the end of the
// table as append of a list does: one journal step, then each record's
// insert event in order. Nothing is appended when making a record throws.
void appendNewRecords(const QVTTable &table, const NewCell *cells, int cellsPerRecord, int count);

} // namespace qvt
