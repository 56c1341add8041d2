// The streaming writer against Json::StyledWriter: the same values fed to
// both must give the same bytes.
#include "StyledJsonWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <json/writer.h>

namespace {

// Replays a parsed value as writer calls, recursing into arrays and objects. Each value type maps
// to its own call, so signed, unsigned and real numbers stay distinct on their way into the
// writer.
void feed(StyledJsonWriter &out, const Json::Value &v)
{
    switch (v.type()) {
    case Json::nullValue: out.null(); break;
    // Read at 64 bits because jsoncpp keeps its integers that wide; asInt would throw for a value
    // such as INT64_MIN.
    case Json::intValue: out.integer(v.asInt64()); break;
    case Json::uintValue: out.unsignedInteger(v.asUInt64()); break;
    case Json::realValue: out.real(v.asDouble()); break;
    case Json::stringValue: out.string(v.asString()); break;
    case Json::booleanValue: out.boolean(v.asBool()); break;
    case Json::arrayValue:
        out.beginArray();
        for (const Json::Value &item : v)
            feed(out, item);
        out.endArray();
        break;
    case Json::objectValue:
        out.beginObject();
        // Names come sorted, not in insertion order. The streaming writer emits members as it gets
        // them, so the order that matches StyledWriter has to be made here.
        for (const std::string &name : v.getMemberNames()) {
            // A key must come directly before its value, which may itself be a whole nested
            // container.
            out.key(name);
            feed(out, v[name]);
        }
        out.endObject();
        break;
    }
}

// Takes the text only after the outermost value has been closed, which feed guarantees by pairing
// each begin with its end.
std::string streamed(const Json::Value &v)
{
    StyledJsonWriter out;
    feed(out, v);
    return out.take();
}

// The reference side. StyledWriter comes from the linked jsoncpp, so the expected bytes are
// computed, not kept as literals.
std::string styled(const Json::Value &v)
{
    Json::StyledWriter writer;
    return writer.write(v);
}

Json::Value array(std::initializer_list<Json::Value> items)
{
    // Typed from the start so that an empty list would still be an array and not null.
    Json::Value a(Json::arrayValue);
    for (const Json::Value &item : items)
        a.append(item);
    return a;
}

// Makes arrays of counting integers, whose items are short enough for the item count, not the text
// width, to decide the layout.
Json::Value numbers(int count, int from = 0)
{
    Json::Value a(Json::arrayValue);
    for (int i = 0; i < count; ++i)
        a.append(from + i);
    return a;
}

// One string item whose single line is `length` characters wide.
Json::Value lineOf(std::size_t length)
{
    // The six characters are "[ ", two quotes and " ]". A length of 73 therefore takes 67 x's: 2 +
    // 1 + 67 + 1 + 2. A length below 6 would wrap around, as the type is unsigned.
    return array({std::string(length - 6, 'x')});
}

Json::Value object(std::initializer_list<std::pair<const char *, Json::Value>> members)
{
    Json::Value o(Json::objectValue);
    // Members are stored by name, so the order in the braces has no effect on the output, and a
    // repeated name would keep its last value.
    for (const auto &m : members)
        o[m.first] = m.second;
    return o;
}

// The label is printed when a comparison fails; it plays no part in the comparison.
struct Case
{
    const char *what;
    Json::Value value;
};

// Aims at the places where two writers could drift apart: number limits and rounding, escapes,
// broken UTF-8, and the choice between a one-line and a multi-line array. Neighbouring cases sit
// on both sides of a limit, so when adding one, keep its neighbours.
std::vector<Case> cases()
{
    std::vector<Case> list{
        {"null", Json::Value()},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"minus one", -1},
        {"int limits", array({Json::Int(INT32_MIN), Json::Int(INT32_MAX), Json::UInt(UINT32_MAX)})},
        {"int64 min", Json::Int64(INT64_MIN)},
        {"int64 max", Json::Int64(INT64_MAX)},
        {"uint64 max", Json::UInt64(UINT64_MAX)},
        {"uint64 above int64", Json::UInt64(18000000000000000000ULL)},
        {"0.1f", double(0.1f)},
        {"1e-7f", double(1e-7f)},
        {"3.4e38f", double(3.4e38f)},
        {"float max and min", array({double(FLT_MAX), double(FLT_MIN), double(std::numeric_limits<float>::denorm_min())})},
        {"negative zero", -0.0},
        {"whole doubles", array({1.0, 100.0, -2.0, 1e16, 1e17, 123456789012345678.0})},
        {"fractions", array({1.5, -0.25, double(2.5f), double(-123.456f), double(1234567.0f), 1e-300})},
        {"nan and infinities", array({std::nan(""), std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()})},
        {"empty string", ""},
        {"plain text", "row 1 with a break"},
        {"Chinese text", "文件解析失败. 中文"},
        {"quotes and backslashes", "say \"hi\" \\ there \\\\"},
        {"doubled break escape", "a\\\\nb\nc"},
        {"control characters", std::string("\b\f\n\r\t\x01\x1f\x7f", 8)},
        {"embedded nul", std::string("a\0b", 3)},
        {"slash", "a/b</c>"},
        {"outside the basic plane", "emoji 😀 and 𝄞"},
        {"mixed Latin", "café naïve ß"},
        {"cut and stray UTF-8", array({"\xC3", "\xC3" "b", "\x80", "\x80" "b", "\xE4\xB8", "\xE4" "bc", "\xFF\xFE",
                                       "x\xF0\x9F\x98", "\xF0\x90" "a", "\xF8" "abcd"})},
        {"overlong and out of range UTF-8",
         array({"\xC0\x80", "\xC1\xBF", "\xC2\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF",
                "\xF0\x80\x80\x80", "\xF0\x90\x80\x80", "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF"})},
        {"empty array", Json::Value(Json::arrayValue)},
        {"empty object", Json::Value(Json::objectValue)},
        {"empty containers in an array", array({Json::Value(Json::arrayValue), Json::Value(Json::objectValue)})},
        {"short array", numbers(3)},
        {"24 numbers", numbers(24)},
        {"25 numbers", numbers(25)},
        {"73 wide", lineOf(73)},
        {"74 wide", lineOf(74)},
        {"75 wide", lineOf(75)},
        {"long text items", array({std::string(40, 'a'), std::string(40, 'b')})},
        {"escaped items measured escaped", array({std::string(30, '"'), "中"})},
        {"short array of mixed scalars", array({Json::Value(), true, 1.5, "x", Json::UInt64(UINT64_MAX)})},
        {"nested non-empty array", array({numbers(2), 3})},
        {"nested arrays", array({numbers(2), array({numbers(1), Json::Value(Json::arrayValue)}), lineOf(74)})},
        {"array of objects", array({object({{"b", 1}, {"a", "x"}}), object({{"c", Json::Value()}})})},
        {"object in array after a scalar", array({1, object({{"a", 1}})})},
        {"members by name",
         object({{"tenantId", 1}, {"id", 2}, {"action", "add"}, {"B", 3}, {"_x", 4}, {"a1", 5}, {"aa", 6}, {"a", 7}})},
        {"escaped member names", object({{"quo\"te", 1}, {"中文", 2}, {"", 3}})},
        {"object members of every kind",
         object({{"text", "t"},
                 {"short", numbers(4)},
                 {"long", numbers(30)},
                 {"none", Json::Value(Json::arrayValue)},
                 {"nothing", Json::Value(Json::objectValue)},
                 {"inner", object({{"deep", object({{"deeper", array({lineOf(73), lineOf(74)})}})}})},
                 {"real", double(0.1f)}})},
        {"packet shape",
         array({object({{"dataType", "JSON"},
                        {"data", array({object({{"tableName", "schedule"},
                                                {"data", array({object({{"action", "delete"}, {"id", 12}})})}}),
                                        object({{"tableName", "quillon"}, {"data", Json::Value(Json::arrayValue)}})})}})})},
    };
    // Single lines near the margin, deeper down: the width counts no indent.
    for (std::size_t width : {72u, 73u, 74u})
        list.push_back({"deep line", object({{"a", array({object({{"b", lineOf(width)}})})}})});
    return list;
}

// Compares whole texts, so indentation, spacing and the final line break count as much as the
// values.
TEST(StyledJsonWriter, WritesTheStyledWritersBytes)
{
    for (const Case &c : cases())
        EXPECT_EQ(streamed(c.value), styled(c.value)) << c.what;
}

// One writer serves two documents. If take left text, depth or a pending separator behind, the
// second result would differ from its literal.
TEST(StyledJsonWriter, StartsAfreshAfterTake)
{
    StyledJsonWriter out;
    feed(out, numbers(2));
    // Written out literally, this also fixes the format itself: a short array stays on one line
    // with inner spaces, and the text ends in a line break.
    EXPECT_EQ(out.take(), "[ 0, 1 ]\n");
    feed(out, object({{"a", 1}}));
    // A non-empty object takes several lines even with one member, indented by three spaces and
    // with a space on each side of the colon.
    EXPECT_EQ(out.take(), "{\n   \"a\" : 1\n}\n");
}

// A key can be quoted once and then written many times through rawKey, provided the result is the
// same as passing the name to key.
TEST(StyledJsonWriter, QuotedKeysAreTheKeysText)
{
    // One name that needs no escaping, one with a quote that does, and one outside ASCII.
    for (const char *name : {"id", "quo\"te", "中文"}) {
        StyledJsonWriter byName, byQuoted;
        byName.beginObject();
        byName.key(name);
        byName.null();
        byName.endObject();
        byQuoted.beginObject();
        // rawKey is given text that already has its quotes and escapes; a bare name belongs in
        // key.
        byQuoted.rawKey(StyledJsonWriter::quotedKey(name));
        byQuoted.null();
        byQuoted.endObject();
        EXPECT_EQ(byName.take(), byQuoted.take()) << name;
    }
}

} // namespace
