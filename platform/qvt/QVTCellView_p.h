#pragma once
// The view of one stored cell that QVTRecordRef::cells gives. Internal.
#include "QVTData_p.h"
#include "QVTRecord.h"

namespace qvtd {

void viewCell(const FieldSchemaData *f, const CellStore &values, QVTRecordRef::Cell &c);

} // namespace qvtd
