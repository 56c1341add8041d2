// The compact writer against JsonCpp's stream writer with the stored
// documents' settings, byte for byte.
#include <CompactJson.h>

#include <json/json.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::string jsonCppText(const Json::Value &v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, v);
}

Json::Value bytes(const char *b, size_t n)
{
    return Json::Value(b, b + n);
}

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

TEST(CompactJson, WritesWhatJsonCppWrites)
{
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        controls += char(c);
    const struct
    {
        const char *name;
        Json::Value value;
    } cases[] = {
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compactJsonText(c.value), jsonCppText(c.value));
        // Inside an array and an object as well: separators and nesting.
        const Json::Value wrapped = object({{"v", array({c.value, c.value})}, {"w", c.value}});
        EXPECT_EQ(compactJsonText(wrapped), jsonCppText(wrapped));
    }
}

} // namespace
