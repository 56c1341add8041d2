#pragma once
// The process's speech engine. While some caller holds the returned pointer,
// further calls return the same engine; otherwise a new one is created and
// logged in. On failure the result is empty and errorText holds the message.
// Not thread-safe: callers serialise all calls into the library.
#include "ISpeechSynthesizer.h"
#include "VocalisExport.h"

#include <memory>
#include <string>

namespace VocalisLib {

VOCALIS_EXPORT std::shared_ptr<ISpeechSynthesizer>
iFlyMobileSpeechPlatform(const std::string &appId, const std::string &, const std::string &,
                         std::string &errorText);

} // namespace VocalisLib
