#include "StyledJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const std::size_t kRightMargin = 74;
const char kIndent[] = "   ";

bool needsEscapes(std::string_view s)
{
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            return true;
    }
    return false;
}

void appendHex4(std::string &out, unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    char buffer[6] = {'\\', 'u', digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                      digits[value & 15]};
    out.append(buffer, 6);
}

const unsigned kReplacement = 0xFFFD;

// The code point at s[i], advancing i. As JsonCpp reads it: continuation
// bits are taken unchecked; a cut sequence or a byte that starts none is one
// replacement character, an overlong form or a surrogate one per sequence.
unsigned decodeUtf8(std::string_view s, std::size_t &i)
{
    const unsigned lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    const auto bits = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    unsigned cp = 0;
    bool valid = true;
    if (length == 2) {
        cp = ((lead & 0x1F) << 6) | bits(1);
        valid = cp >= 0x80;
    } else if (length == 3) {
        cp = ((lead & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        valid = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF);
    } else {
        cp = ((lead & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        valid = cp >= 0x10000;
    }
    i += length;
    return valid ? cp : kReplacement;
}

} // namespace

void StyledJsonWriter::appendQuoted(std::string &out, std::string_view s)
{
    out += '"';
    if (!needsEscapes(s)) {
        out.append(s.data(), s.size());
        out += '"';
        return;
    }
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\b': out += "\\b"; ++i; continue;
        case '\f': out += "\\f"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x80) {
            out += c;
            ++i;
            continue;
        }
        if (u < 0x20) {
            appendHex4(out, u);
            ++i;
            continue;
        }
        const unsigned cp = decodeUtf8(s, i);
        if (cp < 0x10000) {
            appendHex4(out, cp);
        } else {
            const unsigned v = cp - 0x10000;
            appendHex4(out, 0xD800 | ((v >> 10) & 0x3FF));
            appendHex4(out, 0xDC00 | (v & 0x3FF));
        }
    }
    out += '"';
}

std::string StyledJsonWriter::quoted(std::string_view utf8)
{
    std::string out;
    appendQuoted(out, utf8);
    return out;
}

void StyledJsonWriter::newLine(std::size_t depth)
{
    m_text += '\n';
    for (std::size_t i = 0; i < depth; ++i)
        m_text.append(kIndent, 3);
}

void StyledJsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_open.empty())
        return;
    Open &array = m_open.back();
    if (!array.empty)
        m_text += ',';
    array.empty = false;
    newLine(m_open.size());
    if (array.simple)
        array.items.push_back(m_text.size());
}

void StyledJsonWriter::afterValue(bool container)
{
    if (container && !m_open.empty() && m_open.back().array) {
        Open &array = m_open.back();
        array.simple = false;
        array.items.clear();
    }
}

void StyledJsonWriter::beginObject()
{
    beforeValue();
    m_open.push_back(Open{false, true, true, m_text.size(), {}});
    m_text += '{';
}

void StyledJsonWriter::endObject()
{
    const bool empty = m_open.back().empty;
    m_open.pop_back();
    if (!empty)
        newLine(m_open.size());
    m_text += '}';
    afterValue(!empty);
}

void StyledJsonWriter::beginArray()
{
    beforeValue();
    m_open.push_back(Open{true, true, true, m_text.size(), {}});
    m_text += '[';
}

void StyledJsonWriter::endArray()
{
    Open array = std::move(m_open.back());
    m_open.pop_back();
    if (array.empty) {
        m_text += ']';
        afterValue(false);
        return;
    }
    const std::size_t count = array.items.size();
    if (array.simple && count * 3 < kRightMargin) {
        // Each item is its text after a separator and an indent.
        std::vector<std::string> items;
        items.reserve(count);
        std::size_t length = 4 + (count - 1) * 2;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t begin = array.items[i];
            std::size_t end = i + 1 < count ? array.items[i + 1] - 2 - 3 * (m_open.size() + 1) : m_text.size();
            items.emplace_back(m_text, begin, end - begin);
            length += items.back().size();
        }
        if (length < kRightMargin) {
            m_text.resize(array.start);
            m_text += "[ ";
            for (std::size_t i = 0; i < count; ++i) {
                if (i)
                    m_text += ", ";
                m_text += items[i];
            }
            m_text += " ]";
            afterValue(true);
            return;
        }
    }
    newLine(m_open.size());
    m_text += ']';
    afterValue(true);
}

void StyledJsonWriter::nextMember()
{
    Open &object = m_open.back();
    if (!object.empty)
        m_text += ',';
    object.empty = false;
    newLine(m_open.size());
    m_afterKey = true;
}

void StyledJsonWriter::key(std::string_view name)
{
    nextMember();
    appendQuoted(m_text, name);
    m_text += " : ";
}

void StyledJsonWriter::rawKey(std::string_view quoted)
{
    nextMember();
    m_text.append(quoted.data(), quoted.size());
}

void StyledJsonWriter::null()
{
    beforeValue();
    m_text += "null";
}

void StyledJsonWriter::boolean(bool value)
{
    beforeValue();
    m_text += value ? "true" : "false";
}

void StyledJsonWriter::integer(std::int64_t value)
{
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_text.append(buffer, end);
}

void StyledJsonWriter::unsignedInteger(std::uint64_t value)
{
    beforeValue();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_text.append(buffer, end);
}

void StyledJsonWriter::real(double value)
{
    beforeValue();
    if (std::isnan(value)) {
        m_text += "null";
        return;
    }
    if (std::isinf(value)) {
        m_text += value < 0 ? "-1e+9999" : "1e+9999";
        return;
    }
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    const std::string_view text(buffer, std::size_t(end - buffer));
    m_text.append(text.data(), text.size());
    if (text.find_first_of(".e") == std::string_view::npos)
        m_text += ".0";
}

void StyledJsonWriter::string(std::string_view utf8)
{
    beforeValue();
    appendQuoted(m_text, utf8);
}

std::string StyledJsonWriter::take()
{
    m_text += '\n';
    std::string out;
    out.swap(m_text);
    m_open.clear();
    m_afterKey = false;
    return out;
}
