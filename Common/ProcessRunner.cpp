/*
 * Runs external programs through QProcess, with standard input tied to the null device. run()
 * blocks until the program ends and gathers its outcome in a Result, while start() returns as soon
 * as the program is up and hands over the live process. locate() turns a list of candidate names
 * into a path to run.
 */
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kStartTimeoutMs = 30000;

void prepare(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing to read: a program that asks a question gets end of input.
    process.setStandardInputFile(QProcess::nullDevice());
}

} // namespace

ProcessRunner::Result ProcessRunner::run(const QString &program, const QStringList &arguments)
{
    return run(program, arguments, QString());
}

ProcessRunner::Result ProcessRunner::run(const QString &program, const QStringList &arguments,
                                         const QString &workingFolder, QByteArray *output)
{
    Result result;
    QProcess process;
    prepare(process, program, arguments);
    // With an empty folder the child inherits this process's current directory.
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Without a receiver standard output is discarded at once; standard error is still captured
    // for the result.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kStartTimeoutMs)) {
        result.errorOutput = process.errorString();
        return result;
    }
    result.started = true;
    // -1 waits without a time limit, so only the start is bounded, by 30 s.
    process.waitForFinished(-1);
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    if (output)
        *output = process.readAllStandardOutput();
    // Only the last 2000 characters of the error output are logged; the result keeps all of it.
    if (!result.ok())
        qWarning("%s failed (exit code %d): %s", qPrintable(QFileInfo(program).fileName()),
                 result.exitCode, qPrintable(result.errorOutput.right(2000)));
    return result;
}

// The caller owns the returned process, which has no parent; null means it did not start in time.
// Deleting it while the program runs kills the program.
QProcess *ProcessRunner::start(const QString &program, const QStringList &arguments)
{
    auto *process = new QProcess;
    prepare(*process, program, arguments);
    process->start();
    if (!process->waitForStarted(kStartTimeoutMs)) {
        delete process;
        return nullptr;
    }
    return process;
}

// Tries every name beside the application before searching the PATH, so a bundled copy wins even
// under a later name. If nothing is found the first name comes back unchanged, or an empty string
// for an empty list.
QString ProcessRunner::locate(const QStringList &names)
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &name : names) {
        const QFileInfo beside(dir + QLatin1Char('/') + name);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return names.value(0);
}
