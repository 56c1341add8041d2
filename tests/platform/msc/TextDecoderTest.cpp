/*
 * Checks the way from raw bytes in a named encoding to UTF-8, and the test for whether the decoded
 * text holds anything to speak. Encoding names are accepted in either case, and a leading UTF-8
 * byte order mark is dropped from the result.
 */
#include "TextDecoder.h"

#include <gtest/gtest.h>

using msc::TextDecoder;

TEST(TextDecoder, DecodesToUtf8)
{
    const struct
    {
        const char *encoding;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"utf8", "你好 ok", "你好 ok"},
        {"UTF-8", "施工", "施工"},
        {"utf8", "\xEF\xBB\xBF施工", "施工"},
        {"gb2312", "\xC4\xE3\xBA\xC3", "你好"},
        {"GBK", "\xCA\xA9\xB9\xA4", "施工"},
        {"gb18030", "abc", "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string out;
        ASSERT_TRUE(TextDecoder::toUtf8(c.encoding, c.bytes.data(), c.bytes.size(), out));
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(TextDecoder, RefusesBytesThatAreNotText)
{
    const struct
    {
        const char *encoding;
        std::string bytes;
    } cases[] = {
        {"utf8", "\xFF\xFE"},
        {"utf8", "\xE4\xBD"},          // cut in the middle of a character
        {"utf8", std::string("a\0b", 3)},
        {"gb2312", "\xC4"},            // half a character
        {"latin9", "abc"},             // not supported
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_FALSE(TextDecoder::toUtf8(c.encoding, c.bytes.data(), c.bytes.size(), out))
            << c.encoding;
    }
    EXPECT_TRUE(TextDecoder::isSupported("cp936"));
    EXPECT_FALSE(TextDecoder::isSupported("unicode"));
}

TEST(TextDecoder, BlanksAndPunctuationAreNothingToSpeak)
{
    // Full-width punctuation and the ideographic space U+3000 count as silent too, so looking at
    // ASCII alone would not be enough.
    for (const char *text : {"", "  \t\r\n", "。，！？", "\u3000", "...!"})
        EXPECT_FALSE(TextDecoder::hasSpeakableText(text)) << text;
    for (const char *text : {"a", "你", " 3 ", "。好"})
        EXPECT_TRUE(TextDecoder::hasSpeakableText(text)) << text;
}
