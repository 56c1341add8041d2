#pragma once
// Text bytes of the session's encoding to UTF-8 for espeak-ng.
#include "MscExport.h"

#include <cstddef>
#include <string>

namespace msc {

class MSC_EXPORT TextDecoder
{
public:
    // "utf8"/"utf-8" and the Chinese code pages "gb2312", "gbk", "gb18030",
    // "cp936" (read as GB18030, their superset); case does not matter.
    static bool isSupported(const std::string &encoding);
    // False for an unsupported encoding, bytes that are not valid in it, or a
    // null character.
    static bool toUtf8(const std::string &encoding, const char *bytes, std::size_t length,
                       std::string &utf8);
    // True when the text holds something besides blanks and punctuation.
    static bool hasSpeakableText(const std::string &utf8);
};

} // namespace msc
