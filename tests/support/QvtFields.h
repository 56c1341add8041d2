#pragma once
// Schema helper for tests that build table-engine models by hand.
#include <QString>
#include <QStringList>
#include <QVT.h>

#include <functional>

namespace testsupport {

// Adds a field of the kind (qfkData, qfkPrimaryKey, ...) and data type to the
// table's schema; a non-empty master names the table a foreign key points to.
QVTFieldSchema addField(QVTTable t, int kind, const QString &name, int dataType, const QString &master = QString());

// Adds a table to database "DB" of a model in normal mode: the schema is
// given by fields (addField calls), then the model returns to mode 2.
QVTTable addTable(QVTModel model, const QString &name, const std::function<void(QVTTable)> &fields);

// The names of the table's fields in schema order.
QStringList fieldNames(const QVTTable &t);

} // namespace testsupport
