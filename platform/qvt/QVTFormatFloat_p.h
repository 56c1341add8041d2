#pragma once
#include <QString>

namespace qvt_detail {

// Number by format codes, as the expression language's FormatFloat:
//   0      a digit, always shown (leading and trailing zeros)
//   #      a digit, shown only where significant
//   .      the decimal point (the first one; later ones are ignored)
//   ,      anywhere before the point: thousands separators
//   E+ E- e+ e-   scientific notation; the zeros after it give the
//                 exponent's least digits, E+ always shows its sign
//   'x' "x"       literal text; any other character stands for itself
//   ;      sections: positive;negative;zero (a negative section shows no
//          minus sign of its own)
// The point is left out when no decimal follows it. An empty format gives
// the general form of the number.
QString formatFloat(const QString &format, double value);

} // namespace qvt_detail
