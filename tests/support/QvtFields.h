#pragma once
// Schema helper for tests that build table-engine models by hand.
#include <QString>
#include <QVT.h>

namespace testsupport {

// Adds a field of the kind (qfkData, qfkPrimaryKey, ...) and data type to the
// table's schema; a non-empty master names the table a foreign key points to.
QVTFieldSchema addField(QVTTable t, int kind, const QString &name, int dataType, const QString &master = QString());

} // namespace testsupport
