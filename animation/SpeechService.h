#pragma once
#include "TTSSetting.h"

#include <QString>

// Narration of subtitle texts as MP3 files. The document asks through this
// interface; the program installs the engine that answers (the narration
// layer of the video export), tests install their own.
class SpeechService
{
public:
    virtual ~SpeechService();

    // The MP3 of the text spoken with the settings, synthesised first when
    // it is not cached yet (blocks until it is ready or failed). Empty with
    // errorText set on failure.
    virtual QString speechFileForText(const QString &text, const TTSSetting &setting,
                                      QString &errorText) = 0;
    // Length of an audio file in ms rounded up to 10 ms; negative when the
    // file cannot be read, so never a length to use.
    virtual int speechFileDurationMs(const QString &path) = 0;

    // The installed service, null while none is.
    static SpeechService *instance();
    // Installs a service (not owned); null removes it.
    static void setInstance(SpeechService *service);
};
