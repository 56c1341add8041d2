#pragma once
// Narration of subtitle texts: MP3 files per voice and text, cached in the
// program folder. Asynchronous requests are queued on the GUI thread and
// synthesised on one worker thread; synchronous ones run on the caller's
// thread. Every synthesis holds speechSynthesisMutex, and the cache is
// tested again under it, so two threads never make one file twice.
#include "TextToSpeechTask.h"

#include <SpeechService.h>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

class SynthesizerMP3Worker;

// Serialises every synthesis and with it every call into the speech library.
extern QMutex speechSynthesisMutex;

class IFlySpeechSynthesizer : public QObject, public SpeechService
{
    Q_OBJECT
public:
    // The process's object, made on first use (GUI thread).
    static IFlySpeechSynthesizer *instance();

    IFlySpeechSynthesizer();
    ~IFlySpeechSynthesizer() override;

    // The MP3 path when the file exists, else empty.
    QString cachedSpeechFile(const QString &text, const TTSSetting &setting) const;
    // The MP3 path when it exists; else queues a request and returns empty,
    // the answer comes by sigSynthesizerFinish. GUI thread.
    QString requestSpeechFile(qint64 id, const QString &text, const TTSSetting &setting);
    // Synthesises on the calling thread when the file is missing.
    QString speechFileForText(const QString &text, const TTSSetting &setting,
                              QString &errorText) override;
    int speechFileDurationMs(const QString &path) override;
    bool synthesizeNow(const QString &text, const TTSSetting &setting, QString &result);

    void addTask(qint64 id, const QString &text, const TTSSetting &setting);
    int pendingTaskCount() const { return m_tasks.size(); }
    bool isProcessing() const { return m_current != nullptr; }

    // Runs one request: cache test, then under the mutex a second test and
    // the synthesis. Any thread.
    static void synthesizeTask(TextToSpeechTask &task);
    // Syntheses that reached the engine (tests and benchmarks).
    static int synthesisCount();

signals:
    void operate(TextToSpeechTask *task);
    // A request ended; the task is valid during the emission only.
    void sigSynthesizerFinish(TextToSpeechTask *task);

private slots:
    void SlotTaskResults(TextToSpeechTask *task);

private:
    void startNextTask();

    QThread m_thread;
    SynthesizerMP3Worker *m_worker = nullptr;
    QList<TextToSpeechTask *> m_tasks;
    TextToSpeechTask *m_current = nullptr;
    bool m_quitRequested = false;
};
