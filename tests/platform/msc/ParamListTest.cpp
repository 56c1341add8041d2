/*
 * Checks the parsing of comma-separated "key = value" text at two levels. ParamList splits the
 * text into ordered pairs without judging the values; SessionSettings takes the keys it knows,
 * converts and range-checks the numbers, and reports failure through an error code rather than a
 * bool.
 */
#include "Msc.h"
#include "ParamList.h"
#include "SessionSettings.h"

#include <gtest/gtest.h>

using msc::ParamList;
using msc::SessionSettings;
using Items = std::vector<ParamList::Item>;

TEST(ParamList, SplitsTheServiceStrings)
{
    // Blanks around keys and values are trimmed and items left blank between commas are skipped.
    // The first equals sign splits an item, so "key = a=b" keeps "a=b" as its value. Null text
    // parses like an empty one, to no items.
    const struct
    {
        const char *text;
        Items items;
    } cases[] = {
        {"appid =0a1b2c3d, work_dir = .", {{"appid", "0a1b2c3d"}, {"work_dir", "."}}},
        {"sample_rate = 16000,voice_name = xiaoyan,text_encoding = gb2312,speed = 50,"
         "volume = 50,pitch = 50,rdn = 2",
         {{"sample_rate", "16000"},
          {"voice_name", "xiaoyan"},
          {"text_encoding", "gb2312"},
          {"speed", "50"},
          {"volume", "50"},
          {"pitch", "50"},
          {"rdn", "2"}}},
        {" a = 1 ,, b=2 , ", {{"a", "1"}, {"b", "2"}}},
        {"key = a=b", {{"key", "a=b"}}},
        {"empty =", {{"empty", ""}}},
        {"", {}},
        {nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        ParamList list;
        ASSERT_TRUE(ParamList::parse(c.text, list));
        EXPECT_EQ(list.items(), c.items);
    }
}

TEST(ParamList, RefusesItemsWithoutKeyOrEquals)
{
    // One bad item fails the whole text, even after or before a good one. A missing value is
    // allowed, a missing key or equals sign is not.
    for (const char *text : {"appid", "a = 1,novalue", "= 3", " = x, b = 2"}) {
        SCOPED_TRACE(text);
        ParamList list;
        EXPECT_FALSE(ParamList::parse(text, list));
    }
}

TEST(ParamList, LastValueOfARepeatedKeyWins)
{
    ParamList list;
    ASSERT_TRUE(ParamList::parse("a = 1, b = 2, a = 3", list));
    EXPECT_EQ(list.value("a"), "3");
    EXPECT_EQ(list.value("c", "none"), "none");
    EXPECT_FALSE(list.contains("c"));
}

TEST(SessionSettings, ReadsTheSessionKeys)
{
    SessionSettings s;
    // The unknown key at the end is ignored and does not fail the parse.
    ASSERT_EQ(SessionSettings::parse("sample_rate = 8000,voice_name = aisjinger,"
                                     "text_encoding = gb2312,speed = 0,volume = 100,"
                                     "pitch = 75,rdn = 1,unknown_key = x",
                                     s),
              MscOk);
    EXPECT_EQ(s.sampleRate, 8000);
    EXPECT_EQ(s.voiceName, "aisjinger");
    EXPECT_EQ(s.textEncoding, "gb2312");
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.pitch, 75);
    EXPECT_EQ(s.rdn, 1);

    SessionSettings defaults;
    ASSERT_EQ(SessionSettings::parse("", defaults), MscOk);
    EXPECT_EQ(defaults.sampleRate, 16000);
    EXPECT_EQ(defaults.voiceName, "xiaoyan");
    EXPECT_EQ(defaults.textEncoding, "utf8");
    EXPECT_EQ(defaults.speed, 50);
}

TEST(SessionSettings, RefusesBadNumbers)
{
    // "pitch = " is a valid item for ParamList but no number here. Trailing characters as in
    // 16000Hz, and digits too many for an int, are refused as well.
    for (const char *text : {"speed = fast", "speed = 101", "volume = -1", "pitch = ",
                             "sample_rate = 16000Hz", "sample_rate = 4000", "rdn = 9",
                             "speed = 99999999999999999999", "speed"}) {
        SCOPED_TRACE(text);
        SessionSettings s;
        // 42 differs from the default of 50, so the check below would notice both a partial write
        // and a reset to defaults.
        s.speed = 42;
        EXPECT_EQ(SessionSettings::parse(text, s), MscErrorInvalidParams);
        EXPECT_EQ(s.speed, 42); // untouched
    }
}
