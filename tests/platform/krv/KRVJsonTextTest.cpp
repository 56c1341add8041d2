// The JSON pieces against JsonCpp's writers, which read them back too.
#include "KRVJsonText.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

std::string jsonCppText(const Json::Value &v, bool utf8)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = utf8;
    return Json::writeString(b, v);
}

std::string utf8Form(std::string_view s)
{
    std::string out;
    krvjson::appendQuoted(out, s);
    return out;
}

// The append function's result goes out through ok when the caller asks for it. The text comes
// back either way, so the lenient form can be compared even for malformed input.
std::string asciiForm(std::string_view s, bool strict, bool *ok = nullptr)
{
    std::string out;
    const bool done = krvjson::appendQuotedAscii(out, s, strict);
    if (ok)
        *ok = done;
    return out;
}

TEST(KRVJsonText, StringsAsJsonCppQuotesThem)
{
    struct Case
    {
        // Held as std::string and not as a char pointer, because some cases contain a NUL byte and
        // need an explicit length.
        std::string text;
        bool wellFormed; // UTF-8 that the strict form takes
    } cases[] = {
        {"", true},
        {"plain text", true},
        {std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f", 12), true},
        {std::string("nul\0inside", 10), true},
        {"\xc3\xa9t\xc3\xa9", true},            // é
        {"\xe4\xb8\xad\xe6\x96\x87", true},     // 中文
        {"\xf0\x9f\x98\x80", true},             // above the basic plane
        {"\xef\xbf\xbf", true},                 // U+FFFF
        {"\x80", false},                        // continuation as lead
        {"\xc3", false},                        // cut
        {"\xe4\xb8", false},                    // cut
        {"\xc0\xaf", false},                    // overlong
        {"\xe0\x80\xaf", false},                // overlong
        {"\xed\xa0\x80", false},                // surrogate
        {"\xf8\x88\x80\x80\x80", false},        // no UTF-8 lead
        {"a\xff" "b", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // Built from a begin and an end pointer, since a plain C string would stop at the embedded
        // NUL.
        const Json::Value v(c.text.data(), c.text.data() + c.text.size());
        EXPECT_EQ(utf8Form(c.text), jsonCppText(v, true));
        // The lenient form has to equal JsonCpp's output for malformed bytes as well, so this
        // check runs for every case, unlike the strict one below.
        EXPECT_EQ(asciiForm(c.text, false), jsonCppText(v, false));
        bool ok = false;
        const std::string strict = asciiForm(c.text, true, &ok);
        EXPECT_EQ(ok, c.wellFormed);
        // When the strict form refuses a text, only its false result counts; what it had appended
        // by then is not checked.
        if (c.wellFormed) {
            EXPECT_EQ(strict, jsonCppText(v, false));
        }
    }
    // Beyond U+10FFFF: four bytes of the right shape, but no code point.
    bool ok = true;
    // These bytes decode to U+110000, one past the last code point. A check of lead and
    // continuation bytes alone would let them through, so the strict form needs a range check too.
    asciiForm("\xf4\x90\x80\x80", true, &ok);
    EXPECT_FALSE(ok);
}

TEST(KRVJsonText, NumbersAsJsonCppWritesThem)
{
    // The expected texts come from JsonCpp at run time, so not even NaN and the infinities have a
    // literal here. The values cover the sign of zero, a fraction with no exact double, the change
    // to exponents, and the smallest and largest magnitudes.
    const double reals[] = {0.0,  -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 1e21, 1e22, 123456789012345678.0, 5e-324,
                            1e-7, std::numeric_limits<double>::max(), std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double d : reals) {
        SCOPED_TRACE(d);
        std::string out;
        krvjson::appendReal(out, d);
        EXPECT_EQ(out, jsonCppText(Json::Value(d), true));
    }
    // The smallest 64-bit value has no positive counterpart, so writing a minus and then the
    // negated number would overflow on it.
    const std::int64_t ints[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
    for (std::int64_t i : ints) {
        std::string out;
        krvjson::appendInteger(out, i);
        EXPECT_EQ(out, jsonCppText(Json::Value(Json::Int64(i)), true));
    }
    std::string out;
    // This value is above the signed range and can't go through appendInteger.
    krvjson::appendUnsigned(out, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(out, jsonCppText(Json::Value(Json::UInt64(std::numeric_limits<std::uint64_t>::max())), true));
}

TEST(KRVJsonText, GeneralDigitsAsPrintfInTheCLocale)
{
    const double values[] = {0.0, -0.0, 1.0, 0.1, 1.5f, 3.14159265358979, 1e-7, 123456789.0, 1234567890123.0, 1e300};
    for (double d : values) {
        // More digits expose the stored value: 0.1 prints as 0.1 with 6 digits, but as
        // 0.10000000000000001 with 17.
        for (int digits : {6, 9, 17}) {
            // At 17 digits the longest %g text has 24 characters, so the buffer can't cut one
            // short.
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*g", digits, d);
            std::string out;
            krvjson::appendGeneral(out, d, digits);
            EXPECT_EQ(out, expected) << digits;
        }
    }
}

} // namespace
