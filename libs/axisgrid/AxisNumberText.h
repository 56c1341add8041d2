#pragma once
#include "LattanExport.h"

#include <string>

// The one set of helpers that turn numbers of the axis grid into text.

// General format, six significant digits ("1.23457e+06", "6000").
LATTAN_EXPORT std::wstring formatGeneral(double value);
// Whole degrees, halves rounded up, with the degree sign ("45°").
LATTAN_EXPORT std::wstring formatWholeDegrees(double degrees);
// Fixed notation with n decimals after a bias of 10^-(n+3) away from zero
// (values within the distance tolerance read 0); unless keep is set,
// trailing zeros and a bare point are dropped.
LATTAN_EXPORT std::wstring FormatDimNumber(double x, int decimals, bool keepZeros);
// Degrees with four decimals, trailing zeros dropped, and the degree sign.
LATTAN_EXPORT std::wstring formatDegrees4(double degrees);
// Narrowing to single precision, as stored in vertex lists.
inline float toFloat(double v) { return static_cast<float>(v); }
