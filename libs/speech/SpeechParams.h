#pragma once
// Synthesis parameters; each field's name is also the session parameter key.
#include <string>

namespace VocalisLib {

struct SpeechParams
{
    int sample_rate = 16000;             // Hz, also written into the WAV header
    std::string voice_name = "xiaoyan";  // voice code
    std::string text_encoding = "utf8";  // encoding of the text bytes
    int speed = 50;
    int volume = 50;
    int pitch = 50;
    int rdn = 2;
};

} // namespace VocalisLib
