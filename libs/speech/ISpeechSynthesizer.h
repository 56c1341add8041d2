#pragma once
// A speech engine: one text at a time into a PCM or WAV file, blocking.
#include "SpeechParams.h"

#include <string>

namespace VocalisLib {

class ISpeechSynthesizer
{
public:
    virtual ~ISpeechSynthesizer() = 0;
    virtual std::string AppId() const = 0;
    virtual SpeechParams GetParams() const = 0;
    virtual void SetParams(const SpeechParams &params) = 0;
    // Failures return false and replace errorText.
    virtual bool TextToSpeechWAVFile(const std::string &text, const std::string &path,
                                     std::string &errorText) = 0;
    virtual bool TextToSpeechPCMFile(const std::string &text, const std::string &path,
                                     std::string &errorText) = 0;
};

inline ISpeechSynthesizer::~ISpeechSynthesizer() = default;

} // namespace VocalisLib
