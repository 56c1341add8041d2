#pragma once
// Field names of the control-point tables of a craft report's data model.
#include <QString>

namespace ControlPointItemKeys {

extern const QString pointId;   // "ctrlPointID"
extern const QString itemId;    // "ctrlItemID"
extern const QString arrayId;   // "ctrlItemArrayID"
extern const QString valueId;   // "ctrlItemValueID"
extern const QString value;     // "value"

} // namespace ControlPointItemKeys
