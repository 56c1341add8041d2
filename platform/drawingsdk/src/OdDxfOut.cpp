/*
 * Formats DXF groups, each a code line followed by a value line, and appends them to m_buf. All
 * group methods end up in code() for the first line, and the point methods are built on
 * groupDouble. Text passes through encodeText so that a value stays on one line, and recordName
 * turns object ids into encoded names, which it caches in m_names.
 */
#include "OdDxfOut.h"

#include "OdDbSymbolTableRecord.h"

#include <charconv>
#include <cmath>

namespace {

// "  0\n" ... "1071\n": the group code lines, made once.
struct CodeLines {
    static constexpr int kCount = 1100;
    std::string text[kCount];
    CodeLines()
    {
        for (int c = 0; c < kCount; ++c) {
            std::string s = std::to_string(c);
            if (s.size() < 3)
                s.insert(0, 3 - s.size(), ' ');
            text[c] = s + '\n';
        }
    }
};

const CodeLines &codeLines()
{
    // Built on first use and shared by all writers afterwards.
    static const CodeLines lines;
    return lines;
}

} // namespace

void OdDxfOut::code(int c)
{
    if (c >= 0 && c < CodeLines::kCount) {
        m_buf.append(codeLines().text[c]);
        return;
    }
    // Codes outside the table get the same form here: right-aligned to three columns, so 8 would
    // read "  8".
    char tmp[16];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, c);
    const size_t n = size_t(r.ptr - tmp);
    if (n < 3)
        m_buf.append(3 - n, ' ');
    m_buf.append(tmp, n);
    m_buf.push_back('\n');
}

void OdDxfOut::group(int c, std::string_view value)
{
    code(c);
    m_buf.append(value.data(), value.size());
    m_buf.push_back('\n');
}

void OdDxfOut::group(int c, const OdString &value)
{
    group(c, textValue(value));
}

void OdDxfOut::groupInt(int c, long long value)
{
    code(c);
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
    m_buf.append(tmp, size_t(r.ptr - tmp));
    m_buf.push_back('\n');
}

void OdDxfOut::groupDouble(int c, double value)
{
    code(c);
    // DXF has no notation for infinity or NaN, so both are written as 0.
    if (!std::isfinite(value))
        value = 0.0;
    if (value == 0.0)
        value = 0.0; // no "-0"
    char tmp[32];
    // Gives the shortest digits that read back as the same value, whatever the locale. 5 comes out
    // as "5" and gets ".0" below, while "1e+20" is left alone.
    auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
    m_buf.append(tmp, size_t(r.ptr - tmp));
    // Readers expect a decimal point in float groups.
    bool hasPoint = false;
    for (const char *p = tmp; p != r.ptr; ++p)
        if (*p == '.' || *p == 'e') {
            hasPoint = true;
            break;
        }
    if (!hasPoint)
        m_buf.append(".0");
    m_buf.push_back('\n');
}

// Handles are hexadecimal in capitals, so 255 is written as FF.
void OdDxfOut::groupHandle(int c, uint64_t handle)
{
    code(c);
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, handle, 16);
    for (char *p = tmp; p != r.ptr; ++p)
        if (*p >= 'a' && *p <= 'f')
            *p = char(*p - 'a' + 'A');
    m_buf.append(tmp, size_t(r.ptr - tmp));
    m_buf.push_back('\n');
}

// In DXF, y and z use the x code plus 10 and plus 20: code 11 writes 11, 21 and 31.
void OdDxfOut::point(int c, double x, double y, double z)
{
    groupDouble(c, x);
    groupDouble(c + 10, y);
    groupDouble(c + 20, z);
}

void OdDxfOut::point2(int c, double x, double y)
{
    groupDouble(c, x);
    groupDouble(c + 10, y);
}

namespace {

// Line breaks as "\P", other control characters as spaces; in a
// multi-line text's contents also the characters its format codes start
// with, so that the contents show as typed: "\", "{" and "}" with a
// backslash before them, "^" followed by a blank, and "%%" split by an
// empty group ("%{}%"), which no reader takes for a symbol code.
std::string encodeText(const OdString &text, bool mtext)
{
    std::string utf8 = text.toUtf8();
    std::string out;
    out.reserve(utf8.size());
    char prev = 0;
    // Working byte by byte is sound because all bytes of a multi-byte UTF-8 sequence are 0x80 or
    // above and match none of the tests.
    for (char ch : utf8) {
        if (ch == '\n')
            out += "\\P";
        else if (ch == '\r')
            continue;
        else if (static_cast<unsigned char>(ch) < 0x20)
            out.push_back(' ');
        else if (mtext && (ch == '\\' || ch == '{' || ch == '}'))
            out.append({'\\', ch});
        else if (mtext && ch == '^')
            out += "^ ";
        else if (mtext && ch == '%' && prev == '%')
            out += "{}%";
        else
            out.push_back(ch);
        if (ch != '\r')
            prev = ch;
    }
    return out;
}

} // namespace

std::string OdDxfOut::textValue(const OdString &text)
{
    return encodeText(text, false);
}

std::string OdDxfOut::mtextValue(const OdString &text)
{
    return encodeText(text, true);
}

// The cache is keyed by handle alone, and a name stays as first read. The fallback lives in one
// shared member, so use the returned reference before the next call.
const std::string &OdDxfOut::recordName(const OdDbObjectId &id, const char *fallback)
{
    if (!id.isNull()) {
        auto it = m_names.find(id.handle());
        if (it != m_names.end())
            return it->second;
        OdDbSymbolTableRecordPtr r = id.openObject();
        if (!r.isNull())
            return m_names.emplace(id.handle(), textValue(r->getName())).first->second;
    }
    m_fallback = fallback;
    return m_fallback;
}
