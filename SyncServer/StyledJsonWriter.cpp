/*
 * Streams JSON into one string while a stack tracks the open objects and arrays. beforeValue puts
 * the comma and line break ahead of an array item, nextMember does so for a member, and afterValue
 * tells the parent array about a nested container. Begin and end calls must pair up, and each
 * value in an object needs a key first.
 */
#include "StyledJsonWriter.h"

#include <KRVJsonText.h>

namespace {

const std::size_t kRightMargin = 74;
const char kIndent[] = "   ";

} // namespace

void StyledJsonWriter::appendQuoted(std::string &out, std::string_view s)
{
    krvjson::appendQuotedAscii(out, s);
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
    // A value after a key stays on the key's line. Past this test and the next, the innermost
    // container is taken to be an array.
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
    // Only a non-empty container rules out the one-line form; an empty one leaves the array
    // simple.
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
    // Up to 24 items can qualify, as 24 * 3 is 72 and 25 * 3 is 75.
    if (array.simple && count * 3 < kRightMargin) {
        // Each item is its text after a separator and an indent.
        std::vector<std::string> items;
        items.reserve(count);
        // Counts the brackets with their spaces and a ", " between items: three one-character
        // items give 4 + 4 + 3 = 11.
        std::size_t length = 4 + (count - 1) * 2;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t begin = array.items[i];
            // An item ends before the next one's comma, newline and indent. The array is already
            // popped, so its items' depth is the stack size plus one; at depth 1 that takes off 2
            // + 3 = 5 characters.
            std::size_t end = i + 1 < count ? array.items[i + 1] - 2 - 3 * (m_open.size() + 1) : m_text.size();
            items.emplace_back(m_text, begin, end - begin);
            length += items.back().size();
        }
        if (length < kRightMargin) {
            // Drops everything from the opening bracket on, to write the array again on one line.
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
    krvjson::appendInteger(m_text, value);
}

void StyledJsonWriter::unsignedInteger(std::uint64_t value)
{
    beforeValue();
    krvjson::appendUnsigned(m_text, value);
}

void StyledJsonWriter::real(double value)
{
    beforeValue();
    krvjson::appendReal(m_text, value);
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
