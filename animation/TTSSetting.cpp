/*
 * Moves speech settings between the struct and the document's JSON; reading starts from the
 * defaults, so a missing member yields its default.
 */
#include "TTSSetting.h"

#include <json/json.h>

void TTSSetting::fromJson(const Json::Value &document)
{
    *this = TTSSetting();
    // isObject comes first because isMember may not be asked of a text or number.
    if (!document.isObject() || !document.isMember("texttospeech"))
        return;
    const Json::Value &tts = document["texttospeech"];
    if (!tts.isObject())
        return;
    if (tts.isMember("voice"))
        voice = QString::fromStdString(tts["voice"].asString());
    if (tts.isMember("speed"))
        speed = tts["speed"].asInt();
    if (tts.isMember("volume"))
        volume = tts["volume"].asInt();
}

void TTSSetting::toJson(Json::Value &document) const
{
    document["texttospeech"] = toJsonObject();
}

Json::Value TTSSetting::toJsonObject() const
{
    // Starting as an object fixes the value's type.
    Json::Value tts(Json::objectValue);
    tts["voice"] = voice.toStdString();
    tts["speed"] = speed;
    tts["volume"] = volume;
    return tts;
}
