#pragma once
// The speech engine on the speech service calls.
#include "ISpeechSynthesizer.h"
#include "Vocalis.h"

#include <cstdio>
#include <memory>
#include <string>

namespace VocalisLib {

class SpeechSynthesizerXfyun : public ISpeechSynthesizer
{
public:
    explicit SpeechSynthesizerXfyun(const std::string &appId);
    // Always logs out, also after a failed login.
    ~SpeechSynthesizerXfyun() override;

    std::string AppId() const override;
    SpeechParams GetParams() const override;
    void SetParams(const SpeechParams &params) override;
    bool TextToSpeechWAVFile(const std::string &text, const std::string &path,
                             std::string &errorText) override;
    bool TextToSpeechPCMFile(const std::string &text, const std::string &path,
                             std::string &errorText) override;

    // Writes the audio of text to file as it arrives and adds the number of
    // bytes written to *byteCount.
    bool TextToSpeechPCMInFp(const std::string &text, FILE *file, int *byteCount,
                             std::string &errorText);

private:
    friend std::shared_ptr<ISpeechSynthesizer>
    iFlyMobileSpeechPlatform(const std::string &, const std::string &, const std::string &,
                             std::string &);

    int Login();
    std::string SessionParams() const;

    std::string m_appId;
    SpeechParams m_params;
};

} // namespace VocalisLib
