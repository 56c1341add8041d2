#pragma once
// Many new records of one table made and appended in one step, for writers
// that add thousands of small records: no handle per record.
#include <QString>
#include <QVTRecord.h>
#include <QtGlobal>

class IQVTRecord;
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

// A record made by appendNewRecords, as its insert event names it and as
// QVTRecordRef reads it.
struct MadeRecord
{
    IQVTRecord *record = nullptr;
    QVTRecordRef row;
};

// Writes record's cellsPerRecord cells (all Skip when called).
using FillCells = void (*)(void *context, int record, NewCell *cells);

// Makes count records as QVTTable::newRecord makes them (key, defaults),
// writes into each the cellsPerRecord cells asked of fill while the record
// is made, in record order, and appends them at the end of the table as
// append of a list does: one journal step, then each record's insert event
// in order. made, when given, holds count places: they name the records
// before the events come. Nothing is appended when making a record or
// fill throws.
// The bytes a Latin1 cell points at stay unchanged until the call returns.
void appendNewRecords(const QVTTable &table, int cellsPerRecord, int count, FillCells fill, void *context,
                      MadeRecord *made = nullptr);

} // namespace qvt
