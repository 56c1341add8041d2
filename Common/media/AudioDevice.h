#pragma once

#include <QObject>
#include <QString>

// One sound device that plays one file at a time. Commands return an error
// code, 0 on success; notify() is emitted once when a play ends, fails or
// is stopped.
class AudioDevice : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError = 0,
        NotOpen = 1,
        FileNotFound = 2,
        CannotPlay = 3,
    };

    using QObject::QObject;

    virtual int open(const QString &path) = 0;
    virtual int play() = 0;
    virtual int pause() = 0;
    virtual int stop() = 0;
    virtual int close() = 0;
    virtual int setSpeed(int speed) = 0;

    static QString errorText(int code);

signals:
    void notify();
};
