#pragma once
#include <QObject>

struct TextToSpeechTask;

// Runs the syntheses of the queue, one at a time, on the worker thread.
class SynthesizerMP3Worker : public QObject
{
    Q_OBJECT
public slots:
    void SlotDoWork(TextToSpeechTask *task);

signals:
    void sigResultReady(TextToSpeechTask *task);
};
