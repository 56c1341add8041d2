#pragma once
// Values of the item-tracking expand columns that do not fit their column's
// type (2 date, 3 number) become the empty text; other columns are left.
#include <QVTTable.h>

namespace ExpandValues {

// "matter_track_detail_expand_data" of the open project, or the given table
// of that name; any other table is left alone. The number of cleared values.
int clearInvalid(QVTTable expandData);
int clearInvalid();

// One value against a column type.
bool fits(int columnType, const QString &value);

} // namespace ExpandValues
