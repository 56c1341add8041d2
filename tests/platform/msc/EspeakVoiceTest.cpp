/*
 * Checks how service voice names become espeak voices with a pitch offset, and how settings of 0
 * to 100 scale to espeak's rate, volume and pitch. Pitch depends on the voice that forVoiceName
 * filled in; rate and volume need none.
 */
#include "EspeakVoice.h"

#include <gtest/gtest.h>

using msc::EspeakVoice;

TEST(EspeakVoice, ChineseVoicesSpeakMandarin)
{
    const struct
    {
        const char *voice;
        const char *espeak;
        int pitchOffset;
    } cases[] = {
        {"xiaoyan", "cmn+f2", 0},  {"aisjiuxu", "cmn+m3", 0},  {"aisxping", "cmn+f4", 0},
        {"aisbabyxu", "cmn+f5", 20}, {"aisjinger", "cmn+f1", 0},
    };
    for (const auto &c : cases) {
        EspeakVoice v;
        ASSERT_TRUE(EspeakVoice::forVoiceName(c.voice, v)) << c.voice;
        EXPECT_EQ(v.name, c.espeak);
        EXPECT_EQ(v.pitchOffset, c.pitchOffset);
    }
    EspeakVoice unknown;
    for (const char *voice : {"", "nosuchvoice", "XIAOYAN", "cmn"})
        EXPECT_FALSE(EspeakVoice::forVoiceName(voice, unknown)) << voice;
}

TEST(EspeakVoice, SettingsMapOntoEspeakRanges)
{
    // Rate climbs in two straight halves meeting at 175: 25 gives 80 + 95 / 2 = 127.5, cut to 127.
    // Volume doubles the setting, and both clamp outside 0 to 100.
    const struct
    {
        int value, rate, volume;
    } cases[] = {
        {0, 80, 0}, {25, 127, 50}, {50, 175, 100}, {75, 312, 150}, {100, 450, 200},
        {-5, 80, 0}, {130, 450, 200},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EspeakVoice::rate(c.value), c.rate) << c.value;
        EXPECT_EQ(EspeakVoice::volume(c.value), c.volume) << c.value;
    }
    EspeakVoice child;
    ASSERT_TRUE(EspeakVoice::forVoiceName("aisbabyxu", child));
    EXPECT_EQ(child.pitch(50), 70);
    // The voice's offset of 20 is added before the cap: 110 becomes 100.
    EXPECT_EQ(child.pitch(90), 100);
    EspeakVoice plain;
    ASSERT_TRUE(EspeakVoice::forVoiceName("xiaoyan", plain));
    EXPECT_EQ(plain.pitch(0), 0);
    EXPECT_EQ(plain.pitch(50), 50);
}
