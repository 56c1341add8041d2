#pragma once
// How the service's voices and 0..100 settings map onto espeak-ng.
#include "MscExport.h"

#include <string>

namespace msc {

struct MSC_EXPORT EspeakVoice
{
    std::string name;    // espeak-ng voice with variant, e.g. "cmn+f2"
    int pitchOffset = 0; // added to the mapped pitch

    // The voice for a service voice code; false for an unknown code.
    static bool forVoiceName(const std::string &voiceName, EspeakVoice &out);

    // Words per minute: 0..50 -> 80..175, 50..100 -> 175..450.
    static int rate(int speed);
    // espeak-ng volume: 0..100 -> 0..200 (100 normal).
    static int volume(int volume);
    // espeak-ng pitch 0..100 with the voice's offset, clamped.
    int pitch(int pitch) const;
};

} // namespace msc
