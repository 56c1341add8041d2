/*
 * Reads a session's settings from its parameter text through ParamList. Values are gathered in a
 * local copy that starts with the defaults and reach out only when the list and the numbers pass,
 * so a failed parse leaves out unchanged.
 */
#include "SessionSettings.h"

#include "Msc.h"
#include "ParamList.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace msc {

namespace {

bool readInt(const ParamList &list, const char *key, int low, int high, int &value)
{
    if (!list.contains(key))
        return true;
    const std::string text = list.value(key);
    // strtol would read an empty text as 0, which the ranges starting at 0 would accept.
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Rejects overflow and trailing text such as "50%"; the range test runs on the long, before
    // the cast could cut it.
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int SessionSettings::parse(const char *params, SessionSettings &out)
{
    ParamList list;
    if (!ParamList::parse(params, list))
        return MscErrorInvalidParams;
    SessionSettings s;
    const bool numbersOk = readInt(list, "sample_rate", 8000, 48000, s.sampleRate)
        && readInt(list, "speed", 0, 100, s.speed) && readInt(list, "volume", 0, 100, s.volume)
        && readInt(list, "pitch", 0, 100, s.pitch) && readInt(list, "rdn", 0, 3, s.rdn);
    if (!numbersOk)
        return MscErrorInvalidParams;
    s.voiceName = list.value("voice_name", s.voiceName);
    s.textEncoding = list.value("text_encoding", s.textEncoding);
    out = s;
    return MscOk;
}

} // namespace msc
