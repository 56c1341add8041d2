#pragma once
// What an event names, read in place for handlers that see many events:
// no handles are made, and a view lasts only while its event does (or,
// for the record, while a handle of it is kept).
#include <QString>
#include <QVTRecord.h>

class IQVTField;
class IQVTRecord;

namespace qvt {

struct FieldEventView
{
    QVTRecordRef record;
    const void *field = nullptr;    // the field's schema, one for every record of its table
    const QString *name = nullptr;  // the field's name, as kept
    const QString *table = nullptr; // the name of the record's table, as kept
    int kind = -1;
    int dataType = -1;
};
// field: as the engine hands it to a field event handler.
FieldEventView fieldEventView(IQVTField *field);

struct RecordEventView
{
    QVTRecordRef record;
    const QString *table = nullptr; // the name of the record's table, as kept
};
// record: as the engine hands it to an insert or delete event handler.
RecordEventView recordEventView(IQVTRecord *record);

// The field's position in the record's table, -1 when it has none.
int fieldIndex(QVTRecordRef record, const void *field);

// Whether the record's table still has that field at the position; then
// its name (as kept), kind and data type.
bool fieldAt(QVTRecordRef record, int index, const void *field, const QString **name, int *kind,
             int *dataType);

} // namespace qvt
