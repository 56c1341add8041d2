#pragma once
#include <QString>

#include <json/value.h>

// Speech settings of the subtitles, kept by the animation document.
struct TTSSetting
{
    QString voice = QStringLiteral("xiaoyan");
    int speed = 1000;
    int volume = 50;

    // Resets to the defaults, then takes what the member "texttospeech" of
    // the document holds.
    void fromJson(const Json::Value &document);
    // Writes the member "texttospeech" of the document.
    void toJson(Json::Value &document) const;
    // That member's value.
    Json::Value toJsonObject() const;

    bool operator==(const TTSSetting &other) const
    {
        return voice == other.voice && speed == other.speed && volume == other.volume;
    }
    bool operator!=(const TTSSetting &other) const { return !(*this == other); }
};
