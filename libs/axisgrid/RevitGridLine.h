#pragma once
#include "AxisEdoInfo.h"

#include <QString>

namespace ZYVAxisNet {

// What a Revit grid piece names besides its curve: the label, then the
// second, third and first integer of its item 2.
struct RevitGridInfo {
    QString label;
    int32_t second = 0;
    int32_t third = 0;
    int32_t first = 0;
};

// The grid line of one Revit grid piece (four ":::" items); null when the
// piece is not of that form. The info is filled from item 2.
LATTAN_EXPORT CurvePtr ReadRevitGridPiece(const QString &piece, RevitGridInfo &info);

} // namespace ZYVAxisNet
