/*
 * Translates the service's voice codes by a fixed table and its settings by integer formulas that
 * clamp, so an out-of-range setting gives the nearest valid value and no error.
 */
#include "EspeakVoice.h"

#include <algorithm>

namespace msc {

namespace {

struct VoiceEntry
{
    const char *voiceName;
    const char *espeakName;
    int pitchOffset;
};

// The Chinese voices all speak Mandarin; Latin text is read as English.
const VoiceEntry kVoices[] = {
    {"xiaoyan", "cmn+f2", 0},
    {"aisjiuxu", "cmn+m3", 0},
    {"aisxping", "cmn+f4", 0},
    {"aisbabyxu", "cmn+f5", 20},
    {"aisjinger", "cmn+f1", 0},
};

} // namespace

bool EspeakVoice::forVoiceName(const std::string &voiceName, EspeakVoice &out)
{
    for (const VoiceEntry &entry : kVoices) {
        if (voiceName == entry.voiceName) {
            out.name = entry.espeakName;
            out.pitchOffset = entry.pitchOffset;
            return true;
        }
    }
    return false;
}

int EspeakVoice::rate(int speed)
{
    speed = std::clamp(speed, 0, 100);
    // Both halves meet at 175 for speed 50; divisions round down, so 25 gives 80 + 47 = 127 and 75
    // gives 175 + 137 = 312.
    if (speed <= 50)
        return 80 + 95 * speed / 50;
    return 175 + 275 * (speed - 50) / 50;
}

int EspeakVoice::volume(int volume)
{
    return 2 * std::clamp(volume, 0, 100);
}

int EspeakVoice::pitch(int pitch) const
{
    // With an offset of 20, pitch 50 becomes 70 and 90 is held at 100.
    return std::clamp(pitch + pitchOffset, 0, 100);
}

} // namespace msc
