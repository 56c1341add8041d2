/*
 * Runs outside programs and finds where they are. run() spawns the child with its standard streams
 * redirected, lets drain() collect what it writes, then reaps it with waitpid() and fills a
 * Result. That order matters: waiting first could hang on a child blocked by a full pipe. start()
 * instead hands a live QProcess to its caller, and locate() picks a program path that either of
 * them can take.
 */
#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kStartTimeoutMs = 30000;

void prepare(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    // Nothing to read: a program that asks a question gets end of input.
    process.setStandardInputFile(QProcess::nullDevice());
}

// A bare name is looked up on PATH, as QProcess does.
QByteArray executablePath(const QString &program)
{
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            return QFile::encodeName(found);
    }
    return QFile::encodeName(program);
}

// Owns both ends of a pipe and closes whatever is still open when it goes, so early returns leak
// no descriptor. Copying is disabled because two owners would close the same descriptor twice.
class Pipe
{
public:
    Pipe() = default;
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    // O_CLOEXEC keeps these descriptors out of spawned programs; the child receives just the
    // copies that dup2 makes on its standard streams.
    bool open() { return pipe2(m_fds, O_CLOEXEC) == 0; }
    int readEnd() const { return m_fds[0]; }
    int writeEnd() const { return m_fds[1]; }
    void closeRead() { closeFd(m_fds[0]); }
    void closeWrite() { closeFd(m_fds[1]); }

private:
    static void closeFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        // With -1 stored, a second close does nothing, and readEnd() tells that there is no pipe.
        fd = -1;
    }
    int m_fds[2] = {-1, -1};
};

// Ties the init and destroy calls of the spawn settings to a scope, so each return path of run()
// releases them.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Reads both pipes at once, so a program that fills one while the other is
// waited for never blocks, until the program ends; what it left in them is
// read then. A program it started in the background may keep them open.
void drain(pid_t pid, Pipe &out, QByteArray *output, Pipe &err, QByteArray &errorOutput)
{
    // This descriptor becomes readable when the program exits. If the call fails it is -1, and the
    // loop then ends only when both pipes reach their end or poll() fails.
    const int exited = int(syscall(SYS_pidfd_open, pid, 0));
    std::vector<pollfd> open;
    if (out.readEnd() >= 0)
        open.push_back({out.readEnd(), POLLIN, 0});
    open.push_back({err.readEnd(), POLLIN, 0});
    // Returns false at end of file, on an error, or when a non-blocking pipe is empty.
    const auto readSome = [&](int fd) {
        char buffer[16384];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        if (n > 0)
            (fd == err.readEnd() ? errorOutput : *output).append(buffer, int(n));
        return n > 0;
    };
    while (!open.empty()) {
        // The exit descriptor is added last for each poll and removed right after, so back() is
        // the exit entry and the loop condition counts pipes alone.
        if (exited >= 0)
            open.push_back({exited, POLLIN, 0});
        const int ready = poll(open.data(), open.size(), -1);
        const bool ended = ready > 0 && exited >= 0 && open.back().revents;
        if (exited >= 0)
            open.pop_back();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ended) {
            for (const pollfd &p : open) {
                // A background child may still hold the write end, so a blocking read could wait
                // for it forever. Non-blocking reads take what is already there and stop.
                fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
                while (readSome(p.fd)) {
                }
            }
            break;
        }
        // Going backwards keeps the remaining indexes valid after an erase. A hang-up also sets
        // revents; the read then returns 0 and the pipe is removed.
        for (size_t i = open.size(); i-- > 0;)
            if (open[i].revents && !readSome(open[i].fd))
                open.erase(open.begin() + long(i));
    }
    if (exited >= 0)
        ::close(exited);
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
    const QByteArray path = executablePath(program);
    std::vector<QByteArray> encoded{path};
    for (const QString &a : arguments)
        encoded.push_back(a.toLocal8Bit());
    // These pointers lead into the arrays held by encoded, which must stay alive and unchanged
    // until the spawn returns. The first entry is the program path, and the list must end with a
    // null pointer.
    std::vector<char *> argv;
    for (QByteArray &a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Pipe out, err;
    // Without an output target no pipe is opened for standard output; its read end stays -1 and
    // drain() leaves it out.
    if ((output && !out.open()) || !err.open()) {
        result.errorOutput = qt_error_string(errno);
        return result;
    }
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&setup.actions, out.writeEnd(), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, err.writeEnd(), STDERR_FILENO);
    const QByteArray folder = QFile::encodeName(workingFolder);
    // The folder is changed in the child alone, so the working folder of this process and its
    // threads stays as it is.
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData());
    // The child starts with no signal blocked and a broken pipe ending it.
    sigset_t none, pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &pipeSignal);
    // The mask and the default signals set above take effect only with these flags.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, path.constData(), &setup.actions, &setup.attributes, argv.data(),
                                       environ);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawnError != 0) {
        result.errorOutput = QStringLiteral("%1: %2").arg(program, qt_error_string(spawnError));
        return result;
    }
    result.started = true;
    // While this process holds a write end open, the read ends never report end of file.
    out.closeWrite();
    err.closeWrite();
    QByteArray standardOutput, errorOutput;
    drain(pid, out, &standardOutput, err, errorOutput);
    int status = 0;
    // Reaps the child, which would otherwise remain a zombie; a wait interrupted by a signal is
    // repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.crashed = !WIFEXITED(status);
    // An exit with code 3 gives 3 and crashed false; an end by SIGKILL gives signal number 9 and
    // crashed true.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    result.errorOutput = QString::fromLocal8Bit(errorOutput);
    if (output)
        *output = standardOutput;
    // Only the last 2000 characters go to the log; the result keeps the whole text.
    if (!result.ok())
        qWarning("%s failed (exit code %d): %s", qPrintable(QFileInfo(program).fileName()),
                 result.exitCode, qPrintable(result.errorOutput.right(2000)));
    return result;
}

QProcess *ProcessRunner::start(const QString &program, const QStringList &arguments)
{
    auto *process = new QProcess;
    prepare(*process, program, arguments);
    process->start();
    // Blocks the calling thread until the program has started, for at most 30 seconds.
    if (!process->waitForStarted(kStartTimeoutMs)) {
        delete process;
        return nullptr;
    }
    return process;
}

QString ProcessRunner::locate(const QStringList &names)
{
    const QString dir = QCoreApplication::applicationDirPath();
    // All names are tried beside this program before any is tried on PATH, so a later name found
    // here wins over an earlier one on PATH.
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
