#pragma once

#include <QString>

#include <memory>

class QAction;
class QObject;
struct TTSSetting;

// Listening to one narration file: a checkable action that reads "试听"
// or "停止" as the player goes.
class SubtitleAudition
{
public:
    virtual ~SubtitleAudition();
    virtual QAction *action() const = 0;
    // An empty path only stops.
    virtual bool play(const QString &path) = 0;
    virtual bool stop() = 0;
    virtual QString errorText() const = 0;
    // The action unchecked and reading "试听" until the player plays.
    virtual void showStopped() = 0;
};

// What the subtitle panel needs of the narration layer of the video
// export, which comes later in the build: the program installs the layer's
// adapter, tests their own. The adapter reports finished background
// requests to onSubtitleSpeechFinished.
class SubtitleNarration
{
public:
    virtual ~SubtitleNarration();
    // The MP3 of the text and voice when it exists, else empty.
    virtual QString cachedSpeechFile(const QString &text, const TTSSetting &setting) = 0;
    // The MP3 when it exists; else queues its synthesis for the action and
    // returns empty.
    virtual QString requestSpeechFile(qint64 actionId, const QString &text, const TTSSetting &setting) = 0;
    // Synthesises on the calling thread when the file is missing; empty
    // with errorText on failure.
    virtual QString speechFileForText(const QString &text, const TTSSetting &setting, QString &errorText) = 0;
    // Length in ms rounded up to 10 ms; negative when unreadable.
    virtual int speechFileDurationMs(const QString &path) = 0;
    virtual std::unique_ptr<SubtitleAudition> createAudition(QObject *parent) = 0;

    // Null while none is installed.
    static SubtitleNarration *instance();
    // Not owned; null removes it.
    static void setInstance(SubtitleNarration *narration);
};

// A background synthesis ended: re-times the subtitle with that id when it
// still follows its speech and still holds exactly that text.
void onSubtitleSpeechFinished(qint64 actionId, bool success, const QString &text, const QString &mp3Path);
