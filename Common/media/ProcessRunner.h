#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// Starts outside programs with argument lists (no shell, no elevation) and
// checks their start, exit status and exit code. Programs run to their end
// are spawned without copying this process's page tables (posix_spawn), so
// a large process does not stall its other threads while one starts;
// started ones are QProcess objects for their callers to drive.
class ProcessRunner
{
public:
    struct Result
    {
        bool started = false;
        bool crashed = false;
        int exitCode = -1;
        QString errorOutput;

        bool ok() const { return started && !crashed && exitCode == 0; }
    };

    // Runs the program to its end (no time limit), standard input empty.
    static Result run(const QString &program, const QStringList &arguments);
    // The same in a working folder (empty: the current one); the standard
    // output goes into `output` when one is given.
    static Result run(const QString &program, const QStringList &arguments, const QString &workingFolder,
                      QByteArray *output = nullptr);

    // Starts the program and returns the running process (owned by the
    // caller), or null when it could not be started.
    static QProcess *start(const QString &program, const QStringList &arguments);

    // The program of that name beside this program, else on PATH; the bare
    // first name when it is found nowhere (its start then fails).
    static QString locate(const QStringList &names);
};
