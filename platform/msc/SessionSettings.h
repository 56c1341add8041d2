#pragma once
// The synthesis settings of one session, read from its parameter string.
#include "MscExport.h"

#include <string>

namespace msc {

struct MSC_EXPORT SessionSettings
{
    int sampleRate = 16000;
    std::string voiceName = "xiaoyan";
    std::string textEncoding = "utf8";
    int speed = 50;  // 0..100, 50 normal
    int volume = 50; // 0..100, 50 normal
    int pitch = 50;  // 0..100, 50 normal
    int rdn = 2;     // how digits are read; kept, not used by espeak-ng

    // Reads sample_rate, voice_name, text_encoding, speed, volume, pitch and rdn
    // from params; absent keys keep their defaults, other keys are ignored.
    // Returns MscOk, or MscErrorInvalidParams for a malformed list, a number
    // that is not a decimal integer or a value out of range.
    static int parse(const char *params, SessionSettings &out);
};

} // namespace msc
