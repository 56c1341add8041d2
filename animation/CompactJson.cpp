#include "CompactJson.h"

#include <charconv>
#include <cmath>

namespace {

// 1 where a byte needs escaping: control characters, '"' and '\\'.
struct EscapeTable
{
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
    m_out += '"';
    const char *p = utf8.data(), *const end = p + utf8.size();
    while (p != end) {
        const char *run = p;
        while (p != end && !kEscape.needs[static_cast<unsigned char>(*p)])
            ++p;
        m_out.append(run, size_t(p - run));
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            m_out.append(u, sizeof u);
        }
        }
    }
    m_out += '"';
}

void CompactJsonWriter::integer(int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, size_t(r.ptr - buf));
}

void CompactJsonWriter::unsignedInteger(uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, size_t(r.ptr - buf));
}

void CompactJsonWriter::real(double v)
{
    if (std::isnan(v)) {
        m_out += "null";
        return;
    }
    if (std::isinf(v)) {
        m_out += v < 0 ? "-1e+9999" : "1e+9999";
        return;
    }
    // %.17g, free of the locale.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    const std::string_view digits(buf, size_t(r.ptr - buf));
    m_out += digits;
    if (digits.find_first_of(".e") == std::string_view::npos)
        m_out += ".0";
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
    return std::move(w.text());
}
