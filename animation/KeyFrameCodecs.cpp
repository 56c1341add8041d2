/*
 * Converts vectors, sizes and lists of nine floats to and from comma-separated text. The readers
 * split the text with forEachPart and convert each part with readFloat or readInt, which handle
 * plain ASCII numbers themselves and hand the rest to QString. The fixed-length readers check
 * countParts first, while parseFloat9 takes as many parts as there are, up to nine.
 */
#include "KeyFrameCodecs.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Six digits hide the noise of widening to double: 0.1f prints as 0.1, and 1234567 as 1.23457e+06.
QString number(float v)
{
    return QString::number(double(v), 'g', 6);
}

// The form the writers produce: -?digits[.digits][e[+-]digits], each run of
// digits bounded. Anything else goes to QString's reading, so both paths
// read every text alike; this one only spares the string copies.
bool isPlainNumber(const char *b, const char *e)
{
    // Moves b past one run of digits. It fails on an empty run, and when a digit still follows the
    // longest run allowed, so 41 digits are not taken in part.
    auto digits = [&](int most) {
        const char *start = b;
        while (b != e && *b >= '0' && *b <= '9' && b - start < most)
            ++b;
        return b != start && (b == e || *b < '0' || *b > '9');
    };
    if (b != e && *b == '-')
        ++b;
    if (!digits(40))
        return false;
    if (b != e && *b == '.') {
        ++b;
        if (!digits(40))
            return false;
    }
    if (b != e && (*b == 'e' || *b == 'E')) {
        ++b;
        if (b != e && (*b == '+' || *b == '-'))
            ++b;
        if (!digits(3))
            return false;
    }
    return b == e;
}

float readFloat(const char *b, const char *e)
{
    double d = 0;
    // QString reads a double and narrows it; outside the normal float range
    // it has rules of its own.
    if (!isPlainNumber(b, e))
        return QString::fromUtf8(b, int(e - b)).toFloat();
    // Overflow shows in ec, and ptr tells whether the whole part was read. Zero is accepted here,
    // but 1e-40 lies below the smallest normal float and goes to QString.
    const std::from_chars_result r = std::from_chars(b, e, d);
    if (r.ec == std::errc() && r.ptr == e && std::isfinite(d)) {
        const double m = std::fabs(d);
        if (m == 0 || (m >= double(std::numeric_limits<float>::min()) && m <= double(std::numeric_limits<float>::max())))
            return float(d);
    }
    return QString::fromUtf8(b, int(e - b)).toFloat();
}

float readFloat(const QChar *b, const QChar *e)
{
    // ASCII characters are the same bytes in UTF-8, so short ASCII parts can use the char version.
    char ascii[64];
    const ptrdiff_t n = e - b;
    if (n <= ptrdiff_t(sizeof ascii) && std::all_of(b, e, [](QChar c) { return c.unicode() < 0x80; })) {
        std::transform(b, e, ascii, [](QChar c) { return char(c.unicode()); });
        return readFloat(ascii, ascii + n);
    }
    return QString(b, int(n)).toFloat();
}

int readInt(const char *b, const char *e)
{
    const char *p = b;
    if (p != e && *p == '-')
        ++p;
    // Nine digits, at most 999999999, cannot overflow an int. A lone minus or an empty part fails
    // p != e and reads as 0 through QString.
    if (p != e && e - p <= 9 && std::all_of(p, e, [](char c) { return c >= '0' && c <= '9'; })) {
        int v = 0;
        for (; p != e; ++p)
            v = v * 10 + (*p - '0');
        return *b == '-' ? -v : v;
    }
    return QString::fromUtf8(b, int(e - b)).toInt();
}

// Calls part(begin, end) for each comma-separated part (empty ones too)
// while it returns true; the number of parts seen.
template <class Char, class Fn>
int forEachPart(const Char *b, const Char *e, Fn part)
{
    int n = 0;
    for (;;) {
        const Char *comma = std::find(b, e, Char(','));
        ++n;
        if (!part(n - 1, b, comma) || comma == e)
            return n;
        // After a trailing comma b equals e, so a last empty part is still passed on: "1,2," has
        // three parts, and empty text has one.
        b = comma + 1;
    }
}

int countParts(const std::string &text)
{
    return int(std::count(text.begin(), text.end(), ',')) + 1;
}

} // namespace

std::string formatVec3(const vgx::CVec3f &v)
{
    return QStringLiteral("%1,%2,%3").arg(number(v.x), number(v.y), number(v.z)).toStdString();
}

std::string formatVec2(const vgx::CVec2f &v)
{
    return QStringLiteral("%1,%2").arg(number(v.x), number(v.y)).toStdString();
}

QString formatFloat9(const std::array<float, 9> &values)
{
    QStringList out;
    for (float v : values)
        out << number(v);
    return out.join(QLatin1Char(','));
}

std::string formatSize(const QSize &size)
{
    return QStringLiteral("%1,%2").arg(size.width()).arg(size.height()).toStdString();
}

vgx::CVec3f parseVec3(const std::string &text)
{
    if (countParts(text) != 3)
        return {0, 0, 0};
    // Left uninitialised: the count of exactly three ensures that each element is written and that
    // i stays below 3.
    float v[3];
    forEachPart(text.data(), text.data() + text.size(), [&](int i, const char *b, const char *e) {
        v[i] = readFloat(b, e);
        return true;
    });
    return {v[0], v[1], v[2]};
}

vgx::CVec2f parseVec2(const std::string &text)
{
    if (countParts(text) != 2)
        return {0, 0};
    float v[2];
    forEachPart(text.data(), text.data() + text.size(), [&](int i, const char *b, const char *e) {
        v[i] = readFloat(b, e);
        return true;
    });
    return {v[0], v[1]};
}

QSize parseSize(const std::string &text)
{
    if (countParts(text) != 2)
        return QSize(-1, -1);
    int v[2];
    forEachPart(text.data(), text.data() + text.size(), [&](int i, const char *b, const char *e) {
        v[i] = readInt(b, e);
        return true;
    });
    return QSize(v[0], v[1]);
}

std::array<float, 9> parseFloat9(const std::string &text)
{
    std::array<float, 9> out{};
    forEachPart(text.data(), text.data() + text.size(), [&](int i, const char *b, const char *e) {
        out[size_t(i)] = readFloat(b, e);
        // Stops after index 8, so a tenth part cannot write past the array. With "1,2" the other
        // seven elements keep their initial 0.
        return i < 8;
    });
    return out;
}

std::array<float, 9> parseFloat9(const QString &text)
{
    std::array<float, 9> out{};
    // Splits the QChar data in place, without a UTF-8 copy of the whole text.
    forEachPart(text.constData(), text.constData() + text.size(), [&](int i, const QChar *b, const QChar *e) {
        out[size_t(i)] = readFloat(b, e);
        return i < 8;
    });
    return out;
}
