/*
 * Converts 4 x 4 matrices from and to text: parsing walks a pattern string alongside the input,
 * and formatting appends the numbers one by one to a byte array.
 */
#include "Matrix4Text.h"

#include <cctype>
#include <charconv>
#include <vector>

Matrix4d parseMatrix4Text(const QByteArray &latin1)
{
    Matrix4d m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const char pattern[] = "Matrix4=[(%%%% ),(%%%% ),(%%%% ),(%%%%)]";
    const char *p = latin1.constData();
    const char *end = p + latin1.size();
    int index = 0;
    // A '%' skips white space and reads one number, a ' ' only skips white space, and any other
    // character must match exactly. The 16 '%' signs keep index within m.
    for (const char *q = pattern; *q; ++q) {
        if (*q == ' ' || *q == '%') {
            while (p < end && std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            if (*q == ' ')
                continue;
            // std::from_chars accepts a minus sign but no plus sign, so a leading '+' is stepped
            // over.
            const char *start = p + (p < end && *p == '+' ? 1 : 0);
            double value = 0;
            const auto result = std::from_chars(start, end, value);
            if (result.ec != std::errc())
                break;
            m[size_t(index++)] = value;
            p = result.ptr;
            continue;
        }
        if (p >= end || *p != *q)
            break;
        ++p;
    }
    return m;
}

QByteArray formatMatrix4Text(const float values[16])
{
    // Large values need more than the usual few hundred bytes: grow the
    // buffer until a value fits.
    QByteArray out("Matrix4=[");
    std::vector<char> buffer(64);
    for (int i = 0; i < 16; ++i) {
        // Value 0 opens the first row; values 4, 8 and 12 close one row and open the next.
        out += i % 4 == 0 ? (i == 0 ? "(" : "),(") : " ";
        for (;;) {
            const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), double(values[i]),
                                         std::chars_format::fixed, 20);
            if (r.ec == std::errc()) {
                out.append(buffer.data(), int(r.ptr - buffer.data()));
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
    }
    out += ")]";
    return out;
}
