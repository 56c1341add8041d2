/*
 * Turns lengths and angles into label text through Qt's number formatting. General numbers go
 * through a small per-thread cache, while dimension numbers are nudged before rounding so that
 * binary fractions just below a half still round away from zero.
 */
#include "AxisNumberText.h"

#include <vgx/CCurve2d.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

std::wstring formatGeneral(double value)
{
    // A grid repeats its spacings: the last texts are kept by the value's
    // bits, so each distinct value is formatted once.
    struct Entry {
        uint64_t bits = 0;
        // Needed because 0.0 has all bits zero and would otherwise match an empty slot.
        bool used = false;
        std::wstring text;
    };
    thread_local Entry recent[64];
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Each value has one slot; another value landing there replaces it, and the earlier one is
    // formatted again when it returns.
    Entry &e = recent[(bits ^ (bits >> 29) ^ (bits >> 47)) % 64];
    if (!e.used || e.bits != bits) {
        e.text = QStringLiteral("%1").arg(value, 0, 'g', -1, QLatin1Char(' ')).toStdWString();
        e.bits = bits;
        e.used = true;
    }
    return e.text;
}

std::wstring formatWholeDegrees(double degrees)
{
    // 44.5 gives 45, and -44.5 gives -44.
    return QString::number(std::floor(degrees + 0.5), 'f', 0).toStdWString() + L"\u00B0";
}

std::wstring FormatDimNumber(double x, int decimals, bool keepZeros)
{
    // With 2 decimals the bias is 0.00001: 2.675, stored slightly low, becomes 2.67501 and reads
    // 2.68.
    const double u = std::pow(10.0, decimals + 3);
    if (x > 0) {
        x += 1.0 / u;
    } else {
        double e = vgx::g_DistEpsilon;
        // A zero tolerance is replaced by a tiny one relative to x, at least 1e-12.
        if (e == 0) e = std::max(1e-12, std::fabs(x * 1e-12));
        x = std::fabs(x) <= e ? 0.0 : x - 1.0 / u;
    }
    QString s = QString::number(x, 'f', decimals);
    // The point is required, so 100 with no decimals keeps its zeros, while 12.50 becomes 12.5 and
    // 3.00 becomes 3.
    if (!keepZeros && s.contains(QLatin1Char('.'))) {
        int end = s.size();
        while (end > 0 && s.at(end - 1) == QLatin1Char('0')) --end;
        if (end > 0 && s.at(end - 1) == QLatin1Char('.')) --end;
        s.truncate(end);
    }
    return s.toStdWString();
}

std::wstring formatDegrees4(double degrees) { return FormatDimNumber(degrees, 4, false) + L"\u00B0"; }
