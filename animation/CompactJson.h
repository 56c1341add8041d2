#pragma once
// JSON text in the compact form the stored documents use, written straight
// into a string: no spaces or line breaks, object members in byte order of
// their names, UTF-8 text as it is (only quotes, backslashes and control
// characters escaped, the latter as \u00xx or their short forms), doubles
// with 17 significant digits and ".0" when they would read as integers,
// NaN as null and infinities as +-1e+9999. The bytes are those of JsonCpp's
// stream writer with no indentation and UTF-8 output.
#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

class CompactJsonWriter
{
public:
    std::string &text() { return m_out; }

    void value(const Json::Value &v);
    void string(std::string_view utf8);
    void integer(int64_t v);
    void unsignedInteger(uint64_t v);
    void real(double v);
    void boolean(bool v) { m_out += v ? "true" : "false"; }
    void null() { m_out += "null"; }
    // A member name and its colon; the caller writes the comma before it.
    void name(std::string_view key)
    {
        string(key);
        m_out += ':';
    }
    void put(char c) { m_out += c; }
    void put(std::string_view raw) { m_out.append(raw.data(), raw.size()); }

private:
    std::string m_out;
};

std::string compactJsonText(const Json::Value &v);
