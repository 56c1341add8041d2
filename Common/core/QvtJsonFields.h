#pragma once
// Single table-engine fields to and from JSON values, as the cloud rows
// carry them.
#include <QVTField.h>
#include <QVTRecord.h>

#include <json/value.h>

namespace GlobalUtils {

// Writes the JSON value into the field by its kind and data type. A null
// value takes the field's default (or null). A foreign key is read as an
// id, moved by idOffset and, with resolve, written only when it points to
// an existing master record. Values of the wrong JSON type raise JsonCpp's
// logic error.
void setQvtFieldFromJson(QVTField field, const Json::Value &value, bool resolve, quint64 idOffset);
// Writes the field as a member of the object (the key field is skipped).
void writeQvtFieldToJson(QVTField field, Json::Value &object);
// Copies every field but the key, "other" and calculated fields between
// records of tables of the same name.
void copyRecordFields(QVTRecord source, QVTRecord target);

} // namespace GlobalUtils
