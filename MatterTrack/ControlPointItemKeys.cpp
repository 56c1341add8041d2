/*
 * Defines once the field names shared by the code that builds the control-point tables and the
 * code that fills them.
 */
#include "ControlPointItemKeys.h"

namespace ControlPointItemKeys {

const QString pointId = QStringLiteral("ctrlPointID");
const QString itemId = QStringLiteral("ctrlItemID");
const QString arrayId = QStringLiteral("ctrlItemArrayID");
const QString valueId = QStringLiteral("ctrlItemValueID");
const QString value = QStringLiteral("value");

} // namespace ControlPointItemKeys
