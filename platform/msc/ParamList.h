#pragma once
// A "key = value" list separated by commas, as the service calls take it.
#include "MscExport.h"

#include <string>
#include <utility>
#include <vector>

namespace msc {

class MSC_EXPORT ParamList
{
public:
    using Item = std::pair<std::string, std::string>;

    // Splits at commas and at the first '=' of each item and drops the blanks
    // around keys and values; blank items are skipped. Fails on an item without
    // '=' or with an empty key. Null parses as an empty list.
    static bool parse(const char *text, ParamList &out);

    const std::vector<Item> &items() const { return m_items; }
    bool contains(const std::string &key) const;
    // The last value given for key, or fallback.
    std::string value(const std::string &key, const std::string &fallback = std::string()) const;

private:
    std::vector<Item> m_items;
};

} // namespace msc
