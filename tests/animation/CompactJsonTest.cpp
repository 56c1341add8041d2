// The compact writer against JsonCpp's stream writer with the stored
// documents' settings, byte for byte; the plain reader against JsonCpp's
// reader, value for value.
#include <CompactJson.h>

#include <json/json.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string jsonCppText(const Json::Value &v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

// The length is given by the caller, so a NUL inside the text does not end it: bytes("a\0b", 3)
// keeps three bytes. The terminator must not be counted in n.
Json::Value bytes(const char *b, size_t n)
{
    return Json::Value(b, b + n);
}

// JsonCpp keeps members sorted by name, so the order of the list does not reach the written text.
// A name given twice keeps its last value, and an empty list still gives an object rather than
// null.
Json::Value object(std::initializer_list<std::pair<std::string, Json::Value>> members)
{
    Json::Value o(Json::objectValue);
    for (const auto &m : members)
        o[m.first] = m.second;
    return o;
}

Json::Value array(std::initializer_list<Json::Value> items)
{
    Json::Value a(Json::arrayValue);
    for (const auto &i : items)
        a.append(i);
    return a;
}

// The name does more than label a failure: the plain reader test below picks out two cases by it.
struct Case
{
    const char *name;
    Json::Value value;
};

// Renaming "doubles" or "not finite" changes what ThePlainReaderReadsWhatTheWriterWrites demands,
// as it compares these names as text. Number cases use explicit Json types so that signed and
// unsigned values stay distinct.
std::vector<Case> valueCases()
{
    std::string controls;
    // The range starts at 0, so the string begins with a NUL. That is why the case below hands
    // over begin and end pointers instead of a C string.
    for (int c = 0; c < 0x20; ++c)
        controls += char(c);
    return {
        {"null", Json::Value()},
        {"true", true},
        {"false", false},
        {"empty text", ""},
        {"every control character", Json::Value(controls.data(), controls.data() + controls.size())},
        {"quotes, backslashes, slash and DEL", "\"a\\b/c\x7f\""},
        {"embedded NUL", bytes("a\0b", 3)},
        {"Chinese", "第 1 段字幕，\"引号\"\n换行"},
        {"beyond U+FFFF", "\xf0\x9f\x98\x80 \xf0\xa0\x80\x80"},
        {"broken UTF-8", bytes("\xff\xfe \xe4\xb8 \xc0\xaf \xed\xa0\x80 \x80", 14)},
        {"int limits", array({Json::Int64(INT64_MIN), Json::Int64(INT64_MAX), 0, -1, int(INT32_MIN)})},
        {"unsigned limits", array({Json::UInt64(UINT64_MAX), Json::UInt(UINT32_MAX), Json::UInt(0)})},
        {"doubles", array({0.1, 1e-7, 1e21, 1e16, 100.0, -0.0, 1.5, 0.5, 123456789.0, 1e300, 2.5e-320, DBL_MAX,
                           DBL_MIN, double(0.1f), double(3.4e38f), double(FLT_MIN), -273.15, 1.0 / 3.0})},
        {"not finite", array({std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()})},
        {"empty containers", array({Json::Value(Json::arrayValue), Json::Value(Json::objectValue)})},
        {"member order", object({{"b", 1}, {"B", 2}, {"a", 3}, {"ab", 4}, {"", 5}, {"中", 6}, {"a\"b", 7},
                                 {"Z\n", 8}, {"aa", 9}})},
        {"nesting", object({{"list", array({1, array({2, object({{"x", "y"}})}), Json::Value()})},
                            {"o", object({{"o", Json::Value(Json::objectValue)}})}})},
        {"a key frame", object({{"pivot", "1.5,-2.25,3"}, {"rotateAngle", 0.75}, {"transparency", 128},
                                {"color", Json::UInt(4278190335u)}, {"isGrow", true}})},
    };
}

TEST(CompactJson, WritesWhatJsonCppWrites)
{
    // Each value is written three ways: as the root, twice in an array for the comma between
    // items, and as an object member.
    for (const auto &c : valueCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compactJsonText(c.value), jsonCppText(c.value));
        // Inside an array and an object as well: separators and nesting.
        const Json::Value wrapped = object({{"v", array({c.value, c.value})}, {"w", c.value}});
        EXPECT_EQ(compactJsonText(wrapped), jsonCppText(wrapped));
    }
}

// JsonCpp's reader with the stored documents' settings (its defaults).
bool jsonCppRead(const std::string &text, Json::Value &out)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // JsonCpp throws instead of returning false when nesting passes its stack limit, as the 5000
    // brackets below do. The catch counts that as a refusal, so the test goes on.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const Json::Exception &) {
        return false;
    }
}

// Type for type, and doubles bit for bit (the value's own comparison takes
// 0.0 for -0.0).
::testing::AssertionResult same(const Json::Value &a, const Json::Value &b, const std::string &at = "")
{
    // Comparing types first keeps 1 apart from 1.0, and a signed integer apart from an unsigned
    // one, even where the numbers are equal.
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << at << ": type " << a.type() << " against " << b.type();
    switch (a.type()) {
    case Json::realValue: {
        const double x = a.asDouble(), y = b.asDouble();
        // Comparing bytes tells -0.0 from 0.0, and accepts a NaN with the same bits, which ==
        // would call different.
        if (std::memcmp(&x, &y, sizeof x) != 0)
            return ::testing::AssertionFailure() << at << ": " << x << " against " << y;
        break;
    }
    case Json::arrayValue:
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << at << ": " << a.size() << " items against " << b.size();
        // The path grows with each level, so a failure in the first item of member v is reported
        // at ".v[0]". Sizes are already known to be equal, so b[i] is in range.
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (auto r = same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r)
                return r;
        break;
    case Json::objectValue: {
        // Both lists come out in sorted order, so equal lists mean the same set of names, and the
        // lookups below find each member on both sides.
        if (a.getMemberNames() != b.getMemberNames())
            return ::testing::AssertionFailure() << at << ": other member names";
        for (const std::string &name : a.getMemberNames())
            if (auto r = same(a[name], b[name], at + "." + name); !r)
                return r;
        break;
    }
    default:
        // Null, booleans, integers and strings end here. Their types already match, so the value's
        // own comparison is enough.
        if (a != b)
            return ::testing::AssertionFailure() << at << ": other value";
    }
    return ::testing::AssertionSuccess();
}

// Whatever the plain reader reads, JsonCpp reads to the same value; what it
// declines it leaves untouched.
void expectReadAsJsonCppReads(const std::string &text, bool plainMustRead)
{
    // The cut keeps the trace readable for the inputs with thousands of brackets.
    SCOPED_TRACE(text.substr(0, 120));
    Json::Value expected;
    const bool accepted = jsonCppRead(text, expected);
    // A marker that is none of the inputs' values: if the reader declines after writing part of a
    // result, the comparison at the end shows it.
    Json::Value read("untouched");
    const bool plain = readPlainJson(text.data(), text.data() + text.size(), read);
    // Declining is a valid answer unless the caller demands a read. Reading something JsonCpp
    // refuses, or reading it to another value, fails in either case.
    if (plain) {
        EXPECT_TRUE(accepted) << "read what JsonCpp refuses";
        EXPECT_TRUE(same(read, expected));
    } else {
        EXPECT_FALSE(plainMustRead) << "declined plain JSON";
        EXPECT_EQ(read, Json::Value("untouched"));
    }
}

TEST(CompactJson, ThePlainReaderReadsWhatTheWriterWrites)
{
    for (const auto &c : valueCases()) {
        SCOPED_TRACE(c.name);
        const Json::Value wrapped = object({{"v", array({c.value, c.value})}, {"w", c.value}});
        const std::string text = compactJsonText(wrapped);
        // Texts holding control characters or characters written as
        // escapes beyond U+FFFF may go to JsonCpp; everything else is read.
        const bool plain = text.find("\\u00") == std::string::npos && c.value.type() != Json::realValue &&
                           std::string(c.name) != "doubles" && std::string(c.name) != "not finite";
        expectReadAsJsonCppReads(text, plain);
        // Also with the white space of the indented texts older files hold.
        Json::StreamWriterBuilder builder;
        // Indentation stays at the builder's default here, so the same value comes back with line
        // breaks and tabs between its tokens.
        builder["emitUTF8"] = true;
        expectReadAsJsonCppReads(Json::writeString(builder, wrapped), plain);
    }
}

TEST(CompactJson, ThePlainReaderLeavesTheRestToJsonCpp)
{
    const char *const texts[] = {
        // Numbers: every form, edges of the integer types, range and rounding.
        R"([0, -0, 1, -1, 12, 0.0, -0.0, 1.0, 1e2, 1E2, 1e+2, 1e-2, 1.5e300, 0e5, 0.000])",
        R"([9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551615])",
        R"([18446744073709551616, -9223372036854775809, 123456789012345678901234567890])",
        R"([0.1, 0.30000000000000004, 2.2250738585072014e-308, 4.9e-324, 2.5e-320, 1e-400, 1e400, -1e400])",
        R"([1.7976931348623157e308, 1.7976931348623159e308, 0.1e1, 123456789012345678.0])",
        R"([01, 1., .5, -, +1, 1e, 1e+, 0x10, 1.2.3, --1, 1-2, NaN, Infinity, -Infinity])",
        R"([1 2])", R"([1,,2])", R"([1,])", R"({"a":1,})", R"({"a" 1})", R"({"a":})", R"({a:1})",
        R"({'a':1})", R"(['a'])",
        // Literals.
        R"([true, false, null])", R"([tru])", R"([nul])", R"([truex])", R"([True])", R"([null1])",
        // Texts and escapes.
        R"(["\"\\\/\b\f\n\r\t", "\u0041\u00e9\u4e2d\uFFFF\u0000x", "\uD83D\uDE00", "\uD800", "\uDC00x"])",
        R"(["\x", "\u12", "\u12G4", "\'", "abc)", "[\"a\tb\"]", "[\"a\nb\"]", "[\"\x7f\xff\"]",
        // Names: given twice, empty, escaped.
        R"({"a":1,"a":2})", R"({"":1,"\u0061":2})", R"({"a":{"a":{"a":[]}}})",
        // Roots and what surrounds them.
        R"(  {"a":1}  )", "\xef\xbb\xbf{\"a\":1}", R"({"a":1} x)", R"({"a":1}{})", R"("text")", "17", "", "   ",
        R"(// note
{"a":1})", R"({"a":/* c */1})", R"({"a":1} // end)",
        "{\"a\":\r\n\t[1]}",
    };
    // With false, the reader is free to decline any of these. The test only checks that it never
    // disagrees with JsonCpp and leaves its output alone when it declines.
    for (const char *text : texts)
        expectReadAsJsonCppReads(text, false);
    // Deep nesting, within and beyond what JsonCpp takes.
    for (int depth : {10, 400, 999, 1001, 5000})
        expectReadAsJsonCppReads(std::string(size_t(depth), '[') + std::string(size_t(depth), ']'), depth <= 400);
}

} // namespace
