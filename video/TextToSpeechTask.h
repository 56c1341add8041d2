#pragma once
#include <TTSSetting.h>

#include <QMetaType>
#include <QString>

// One synthesis request. id is the requesting subtitle action's, -1 for a
// synchronous request; result is the MP3 path on success, else the error.
struct TextToSpeechTask
{
    qint64 id = -1;
    QString text;
    TTSSetting setting;
    bool success = true;
    QString result;
};

Q_DECLARE_METATYPE(TextToSpeechTask *)
