#include "KRVJsonText.h"

#include <charconv>
#include <cmath>

namespace krvjson {

namespace {

// Bytes the UTF-8 form copies as they are: not a control character, '"'
// or '\\'.
struct PlainTable
{
    bool plain[256] = {};
    PlainTable()
    {
        // Bytes from 0x80 up count as plain too, which is why appendQuotedAscii tests for ASCII
        // separately.
        for (int c = 0x20; c < 256; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
const PlainTable kPlain;

bool plainByte(char c)
{
    // char may be signed; without the cast a byte such as 0xE4 would give a negative index.
    return kPlain.plain[static_cast<unsigned char>(c)];
}

const unsigned kReplacement = 0xFFFD;
// Larger than any value the decoder can compute, so it cannot be mistaken for a code point.
const unsigned kInvalid = 0xFFFFFFFF;

// The code point at s[i] (not ASCII), advancing i, as JsonCpp decodes it;
// with strict, kInvalid for anything but well-formed UTF-8.
unsigned decodeUtf8(std::string_view s, std::size_t &i, bool strict)
{
    const unsigned lead = static_cast<unsigned char>(s[i]);
    // These are continuation bytes without a lead. When not strict they pass on and are read as
    // the lead of a two-byte sequence.
    if (strict && lead < 0xC0)
        return kInvalid;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
        // Just one byte is skipped, so the bytes after a cut sequence are decoded afresh.
        ++i;
        return strict ? kInvalid : kReplacement;
    }
    const auto bits = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (strict)
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return kInvalid;
    unsigned cp = 0;
    bool valid = true;
    if (length == 2) {
        // C3 A9 gives (3 << 6) | 0x29 = 0xE9. The overlong C0 AF gives 0x2F, which is below 0x80
        // and thus refused; the longer forms have their own lower limits.
        cp = ((lead & 0x1F) << 6) | bits(1);
        valid = cp >= 0x80;
    } else if (length == 3) {
        cp = ((lead & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    } else {
        cp = ((lead & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        valid = cp >= 0x10000 && (!strict || cp <= 0x10FFFF);
    }
    i += length;
    return valid ? cp : strict ? kInvalid : kReplacement;
}

} // namespace

void appendUnicodeEscape(std::string &out, unsigned unit)
{
    static const char digits[] = "0123456789abcdef";
    // The array has no terminating zero, hence the append with an explicit size.
    const char u[6] = {'\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15],
                       digits[unit & 15]};
    out.append(u, sizeof u);
}

void appendAsciiChar(std::string &out, unsigned c)
{
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
        if (c < 0x20)
            appendUnicodeEscape(out, c);
        else
            out += char(c);
    }
}

void appendQuoted(std::string &out, std::string_view utf8)
{
    out += '"';
    const char *p = utf8.data(), *const end = p + utf8.size();
    while (p != end) {
        const char *run = p;
        while (p != end && plainByte(*p))
            ++p;
        out.append(run, std::size_t(p - run));
        if (p == end)
            break;
        appendAsciiChar(out, static_cast<unsigned char>(*p++));
    }
    out += '"';
}

bool appendQuotedAscii(std::string &out, std::string_view s, bool strict)
{
    out += '"';
    // The loop header does not advance i; the run, the ASCII branch and decodeUtf8 each do so.
    for (std::size_t i = 0; i < s.size();) {
        // runs of plain ASCII in one step
        std::size_t run = i;
        while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80 && plainByte(s[run]))
            ++run;
        out.append(s.data() + i, run - i);
        i = run;
        if (i == s.size())
            break;
        const unsigned char u = static_cast<unsigned char>(s[i]);
        if (u < 0x80) {
            appendAsciiChar(out, u);
            ++i;
            continue;
        }
        const unsigned cp = decodeUtf8(s, i, strict);
        if (cp == kInvalid)
            return false;
        if (cp < 0x10000) {
            appendUnicodeEscape(out, cp);
        } else {
            // U+1F600 gives v = 0xF600, so the units are D800 | 3D = D83D and DC00 | 200 = DE00.
            // The mask on the first unit matters for values above 0x10FFFF, which decoding lets
            // through when not strict.
            const unsigned v = cp - 0x10000;
            appendUnicodeEscape(out, 0xD800 | ((v >> 10) & 0x3FF));
            appendUnicodeEscape(out, 0xDC00 | (v & 0x3FF));
        }
    }
    out += '"';
    return true;
}

void appendInteger(std::string &out, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, std::size_t(r.ptr - buffer));
}

void appendUnsigned(std::string &out, std::uint64_t value)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, std::size_t(r.ptr - buffer));
}

void appendGeneral(std::string &out, double value, int significantDigits)
{
    // Enough for the 17 digits appendReal asks for, which need at most 24 characters with sign,
    // point and exponent. The result's error code is not examined, so keep the buffer in step with
    // larger digit counts.
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    out.append(buffer, std::size_t(r.ptr - buffer));
}

void appendReal(std::string &out, double value)
{
    // NaN and the infinities are handled first because to_chars would write them as words that are
    // not JSON.
    if (std::isnan(value)) {
        out += "null";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-1e+9999" : "1e+9999";
        return;
    }
    // Remembers where this number starts, as earlier text in out may hold a point or an "e". 3
    // becomes "3.0", while 1e+20 stays as it is.
    const std::size_t at = out.size();
    appendGeneral(out, value, 17);
    if (std::string_view(out).substr(at).find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

} // namespace krvjson
