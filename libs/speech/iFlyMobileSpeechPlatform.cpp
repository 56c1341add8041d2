/*
 * Hands out one shared engine, creating and logging it in when no caller holds one.
 */
#include "SpeechSynthesizerXfyun.h"
#include "Vocalis.h"

namespace VocalisLib {

std::shared_ptr<ISpeechSynthesizer> iFlyMobileSpeechPlatform(const std::string &appId,
                                                             const std::string &,
                                                             const std::string &,
                                                             std::string &errorText)
{
    // The library keeps no strong reference: the engine lives while callers hold it.
    static std::weak_ptr<SpeechSynthesizerXfyun> current;
    // A living engine is returned as it is; appId then has no effect.
    if (std::shared_ptr<SpeechSynthesizerXfyun> alive = current.lock())
        return alive;
    auto engine = std::make_shared<SpeechSynthesizerXfyun>(appId);
    const int code = engine->Login();
    if (code != 0) {
        errorText = "加载文字转语音引擎失败，错误码：" + std::to_string(code);
        // Dropping the local pointer destroys the engine, whose destructor logs out.
        return nullptr;
    }
    // Remembered only after a successful login, so a failed attempt is retried next time.
    current = engine;
    return engine;
}

} // namespace VocalisLib
