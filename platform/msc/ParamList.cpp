/*
 * Turns a comma-separated parameter text into ordered key and value pairs and looks them up.
 * Duplicate keys are kept in order; contains() finds the first, value() takes the last. There is
 * no quoting, so a value cannot hold a comma.
 */
#include "ParamList.h"

#include <cstring>

namespace msc {

namespace {

std::string trimmed(const std::string &s)
{
    const char *blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

} // namespace

bool ParamList::parse(const char *text, ParamList &out)
{
    out.m_items.clear();
    if (!text)
        return true;
    const std::string all(text);
    std::size_t start = 0;
    // The <= lets an empty tail run once: for "a=1," start reaches 4, equal to the size, and the
    // blank item is skipped.
    while (start <= all.size()) {
        std::size_t comma = all.find(',', start);
        if (comma == std::string::npos)
            comma = all.size();
        const std::string item = all.substr(start, comma - start);
        start = comma + 1;
        if (trimmed(item).empty())
            continue;
        const std::size_t eq = item.find('=');
        // On failure out keeps the items read before this one.
        if (eq == std::string::npos)
            return false;
        std::string key = trimmed(item.substr(0, eq));
        if (key.empty())
            return false;
        // Later '=' signs belong to the value: "a=b=c" gives key "a" and value "b=c".
        out.m_items.emplace_back(std::move(key), trimmed(item.substr(eq + 1)));
    }
    return true;
}

bool ParamList::contains(const std::string &key) const
{
    for (const Item &item : m_items) {
        if (item.first == key)
            return true;
    }
    return false;
}

std::string ParamList::value(const std::string &key, const std::string &fallback) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return fallback;
}

} // namespace msc
