/*
 * Turns JsonCpp values into compact text and reads plain JSON text back into them. The writer
 * recurses over the value and appends to one string, leaving quoting and number formatting to
 * krvjson. The reader is a recursive descent over a byte range with a single cursor: value() looks
 * at the first byte and hands over to object(), array(), string(), literal() or number(). A false
 * from one of them ends the read at once with the cursor left where it stopped; nothing rewinds
 * it. Decoded strings and names share one buffer, m_text.
 */
#include "CompactJson.h"

#include <KRVJsonText.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// 1 where a byte ends a plain run of a string: control characters, '"'
// and '\\'.
struct EscapeTable
{
    // Bytes from 0x80 up stay false, so UTF-8 sequences are copied as part of a plain run.
    bool needs[256] = {};
    EscapeTable()
    {
        for (int c = 0; c < 0x20; ++c)
            needs[c] = true;
        needs[int('"')] = needs[int('\\')] = true;
    }
};
const EscapeTable kEscape;

} // namespace

void CompactJsonWriter::string(std::string_view utf8)
{
    krvjson::appendQuoted(m_out, utf8);
}

void CompactJsonWriter::integer(int64_t v)
{
    krvjson::appendInteger(m_out, v);
}

void CompactJsonWriter::unsignedInteger(uint64_t v)
{
    krvjson::appendUnsigned(m_out, v);
}

void CompactJsonWriter::real(double v)
{
    krvjson::appendReal(m_out, v);
}

void CompactJsonWriter::value(const Json::Value &v)
{
    switch (v.type()) {
    case Json::nullValue:
        null();
        break;
    case Json::intValue:
        integer(v.asLargestInt());
        break;
    case Json::uintValue:
        unsignedInteger(v.asLargestUInt());
        break;
    case Json::realValue:
        real(v.asDouble());
        break;
    case Json::stringValue: {
        const char *b = nullptr, *e = nullptr;
        // The begin and end pointers carry the length, so a string with a zero byte inside is
        // passed on whole.
        if (v.getString(&b, &e))
            string(std::string_view(b, size_t(e - b)));
        else
            string({});
        break;
    }
    case Json::booleanValue:
        boolean(v.asBool());
        break;
    case Json::arrayValue: {
        m_out += '[';
        const Json::ArrayIndex n = v.size();
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            if (i)
                m_out += ',';
            value(v[i]);
        }
        m_out += ']';
        break;
    }
    case Json::objectValue: {
        // The value keeps its members in name order.
        m_out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first)
                m_out += ',';
            first = false;
            const char *end = nullptr;
            const char *key = it.memberName(&end);
            name(std::string_view(key, size_t(end - key)));
            value(*it);
        }
        m_out += '}';
        break;
    }
    }
}

std::string compactJsonText(const Json::Value &v)
{
    CompactJsonWriter w;
    w.value(v);
    // text() returns a reference to the writer's buffer; the move hands it over instead of copying
    // it.
    return std::move(w.text());
}

bool PlainJsonReader::document(Json::Value &out)
{
    skipSpace();
    if (m_p == m_end || (*m_p != '{' && *m_p != '['))
        return false;
    // object() and array() get depth + 1, so starting from 0 allows 500 nested levels; the public
    // value() starts at 1 and allows 499.
    if (!value(out, 0))
        return false;
    return atEnd();
}

bool PlainJsonReader::atEnd()
{
    skipSpace();
    return m_p == m_end;
}

// On a mismatch only whitespace is consumed, which lets object() and array() try the closing
// bracket first and the comma next.
bool PlainJsonReader::take(char c)
{
    skipSpace();
    if (m_p == m_end || *m_p != c)
        return false;
    ++m_p;
    return true;
}

char PlainJsonReader::peek()
{
    skipSpace();
    return m_p == m_end ? '\0' : *m_p;
}

void PlainJsonReader::skipSpace()
{
    while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

bool PlainJsonReader::atDelimiter() const
{
    if (m_p == m_end)
        return true;
    const char c = *m_p;
    return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool PlainJsonReader::literal(const char *word, size_t n)
{
    if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
        return false;
    m_p += n;
    // Without this check "nullx" would pass as null with the x left over.
    return atDelimiter();
}

bool PlainJsonReader::value(Json::Value &out, int depth)
{
    skipSpace();
    if (m_p == m_end)
        return false;
    switch (*m_p) {
    case '{': return object(out, depth + 1);
    case '[': return array(out, depth + 1);
    case '"': {
        if (!string())
            return false;
        out = Json::Value(m_text.data(), m_text.data() + m_text.size());
        return true;
    }
    case 't':
        if (!literal("true", 4))
            return false;
        out = true;
        return true;
    case 'f':
        if (!literal("false", 5))
            return false;
        out = false;
        return true;
    case 'n':
        if (!literal("null", 4))
            return false;
        out = Json::Value();
        return true;
    default: return number(out);
    }
}

bool PlainJsonReader::memberName(std::string_view &name)
{
    skipSpace();
    if (m_p == m_end || *m_p != '"' || !string() || !take(':'))
        return false;
    name = std::string_view(m_text.data(), m_text.size());
    return true;
}

bool PlainJsonReader::object(Json::Value &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    ++m_p;
    out = Json::Value(Json::objectValue);
    if (take('}'))
        return true;
    for (;;) {
        std::string_view name;
        if (!memberName(name))
            return false;
        // demand() adds the member when the name is new and returns the existing one otherwise, so
        // an unchanged size means a duplicate. It has to run before value(), because name points
        // into m_text and a string value overwrites that buffer.
        const Json::ArrayIndex before = out.size();
        Json::Value *member = out.demand(name.data(), name.data() + name.size());
        if (out.size() == before || !value(*member, depth))
            return false;
        if (take('}'))
            return true;
        if (!take(','))
            return false;
    }
}

bool PlainJsonReader::array(Json::Value &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    ++m_p;
    out = Json::Value(Json::arrayValue);
    if (take(']'))
        return true;
    for (;;) {
        // Filling the appended element in place saves a copy. After a comma the loop demands a
        // value, so "[1,]" ends in number(), which refuses the ']'.
        if (!value(out.append(Json::Value()), depth))
            return false;
        if (take(']'))
            return true;
        if (!take(','))
            return false;
    }
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// Expects the cursor on the opening quote and leaves it after the closing one, with the decoded
// text in m_text.
bool PlainJsonReader::string()
{
    ++m_p;
    m_text.clear();
    for (;;) {
        const char *run = m_p;
        while (m_p != m_end && !kEscape.needs[static_cast<unsigned char>(*m_p)])
            ++m_p;
        m_text.append(run, size_t(m_p - run));
        if (m_p == m_end)
            return false;
        const char c = *m_p++;
        if (c == '"')
            return true;
        // A raw control character also ends a run and is refused here, as is a backslash that is
        // the last byte.
        if (c != '\\' || m_p == m_end)
            return false;
        switch (*m_p++) {
        case '"': m_text += '"'; break;
        case '\\': m_text += '\\'; break;
        case '/': m_text += '/'; break;
        case 'b': m_text += '\b'; break;
        case 'f': m_text += '\f'; break;
        case 'n': m_text += '\n'; break;
        case 'r': m_text += '\r'; break;
        case 't': m_text += '\t'; break;
        case 'u': {
            if (m_end - m_p < 4)
                return false;
            unsigned code = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = hexDigit(m_p[i]);
                if (d < 0)
                    return false;
                code = code * 16 + unsigned(d);
            }
            m_p += 4;
            // Refusing surrogates keeps code a complete character of at most 0xFFFF, so three
            // UTF-8 bytes are enough below.
            if (code >= 0xD800 && code <= 0xDFFF)
                return false;
            if (code < 0x80) {
                m_text += char(code);
            } else if (code < 0x800) {
                m_text += char(0xC0 | (code >> 6));
                m_text += char(0x80 | (code & 0x3F));
            } else {
                // For example, code 0x20AC gives the bytes E2 82 AC.
                m_text += char(0xE0 | (code >> 12));
                m_text += char(0x80 | ((code >> 6) & 0x3F));
                m_text += char(0x80 | (code & 0x3F));
            }
            break;
        }
        default: return false;
        }
    }
}

bool PlainJsonReader::number(Json::Value &out)
{
    const char *const start = m_p;
    const bool negative = *m_p == '-';
    if (negative)
        ++m_p;
    const char *const digits = m_p;
    if (m_p == m_end || !isDigit(*m_p))
        return false;
    // A leading zero stands alone: in "01" the cursor stops at the 1 and the delimiter check
    // refuses it.
    if (*m_p == '0') {
        ++m_p;
    } else {
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    const char *const digitsEnd = m_p;
    // nonZero looks only at the digits before an exponent, so "0e5" counts as a true zero, while
    // "1e-400" is known to have lost its value if it comes out as 0.
    bool integral = true, nonZero = false;
    for (const char *d = digits; d != digitsEnd; ++d)
        nonZero = nonZero || *d != '0';
    if (m_p != m_end && *m_p == '.') {
        integral = false;
        ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        for (; m_p != m_end && isDigit(*m_p); ++m_p)
            nonZero = nonZero || *m_p != '0';
    }
    if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
        integral = false;
        ++m_p;
        if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }
    if (!atDelimiter())
        return false;
    if (integral) {
        // Integers beyond 64 bits are left to the general reader.
        uint64_t v = 0;
        for (const char *d = digits; d != digitsEnd; ++d)
            if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, uint64_t(*d - '0'), &v))
                return false;
        const uint64_t largestInt = uint64_t(INT64_MAX);
        // The magnitude of INT64_MIN is one more than INT64_MAX, so it does not fit an int64_t
        // before negation and is set directly. The same 9223372036854775808 without a minus is
        // stored as UInt64.
        if (negative) {
            if (v > largestInt + 1)
                return false;
            out = Json::Value(Json::Int64(v == largestInt + 1 ? INT64_MIN : -int64_t(v)));
        } else if (v <= largestInt) {
            out = Json::Value(Json::Int64(v));
        } else {
            out = Json::Value(Json::UInt64(v));
        }
        return true;
    }
    double d = 0;
    // from_chars ignores the locale, so the point is the decimal separator whatever the program
    // has set. It must consume exactly the span scanned above.
    const auto r = std::from_chars(start, m_p, d);
    if (r.ec != std::errc() || r.ptr != m_p)
        return false;
    // Underflow and overflow are left to the general reader.
    if (nonZero ? std::fpclassify(d) != FP_NORMAL : d != 0)
        return false;
    out = Json::Value(d);
    return true;
}

bool readPlainJson(const char *begin, const char *end, Json::Value &out)
{
    // A failed read may leave a half-filled value, so parsing goes into a local one that is
    // swapped in at the end.
    Json::Value parsed;
    PlainJsonReader reader(begin, end);
    if (!reader.document(parsed))
        return false;
    out.swap(parsed);
    return true;
}
