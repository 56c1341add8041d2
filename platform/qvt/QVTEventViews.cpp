/*
 * Reads what an event refers to straight from the engine's record and schema objects. The view
 * functions cast the interface pointer down to the engine's class and fill a view with pointers
 * into the schema; a null input gives a default view. A record and field taken from a view can be
 * found again with fieldIndex and fieldAt, which identify a field by its schema's address.
 */
#include "QVTEventViews.h"

#include "QVTData_p.h"

namespace qvt {

using qvtd::FieldRef;
using qvtd::FieldSchemaData;
using qvtd::RecordData;

FieldEventView fieldEventView(IQVTField *field)
{
    FieldEventView v;
    // Every field the engine hands to a handler is a FieldRef.
    const FieldRef *ref = static_cast<const FieldRef *>(field);
    const RecordData *rec = ref ? ref->rec.get() : nullptr;
    const FieldSchemaData *fs = ref ? ref->fs.get() : nullptr;
    if (!rec || !fs)
        return v;
    v.record = QVTRecordRef(rec);
    v.field = fs;
    // The names are pointed to, not copied, so they last no longer than the schema that holds
    // them.
    v.name = &fs->name;
    v.table = &rec->schema->name;
    v.kind = fs->kind;
    v.dataType = fs->dataType;
    return v;
}

int fieldIndex(QVTRecordRef ref, const void *field)
{
    const RecordData *rec = QVTRecordRefAccess::data(ref);
    if (!rec)
        return -1;
    const auto &fields = rec->schema->fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].get() == field)
            return int(i);
    return -1;
}

RecordEventView recordEventView(IQVTRecord *record)
{
    RecordEventView v;
    // Every record the engine hands to a handler is its RecordData.
    const RecordData *rec = static_cast<const RecordData *>(record);
    if (!rec)
        return v;
    v.record = QVTRecordRef(rec);
    v.table = &rec->schema->name;
    return v;
}

bool fieldAt(QVTRecordRef ref, int index, const void *field, const QString **name, int *kind, int *dataType)
{
    const RecordData *rec = QVTRecordRefAccess::data(ref);
    if (!rec || index < 0 || size_t(index) >= rec->schema->fields.size())
        return false;
    const FieldSchemaData *fs = rec->schema->fields[size_t(index)].get();
    // The position alone proves nothing once the table's fields have changed, so the address must
    // match too; on a mismatch the outputs stay untouched.
    if (fs != field)
        return false;
    *name = &fs->name;
    *kind = fs->kind;
    *dataType = fs->dataType;
    return true;
}

} // namespace qvt
