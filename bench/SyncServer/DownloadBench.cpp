// Throughput of a file download task against curl on the same loopback
// address, both writing the body to a file. Prints MB/s of each run and the
// ratio task / curl on the first round and warm (the median of the rounds
// after it; judged: >= 0.80), with met / not met.
#include "BenchTiming.h"
#include "DownloadTableFileTask.h"
#include "LoopbackHttpServer.h"
#include "TaskScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e9;
}

// Returns the seconds from queuing the task to the end of wait(), or 0 on failure, which main
// tests for. The scheduler is given the address of a local, so wait() has to come before the
// return.
double runTask(TaskScheduler &scheduler, const QString &url, const QString &path, qint64 size)
{
    DownloadTableFileTask task(false);
    task.setRequest(url, QString(), path, QString(), 0, -1);
    QElapsedTimer clock;
    clock.start();
    scheduler.addTask(&task);
    scheduler.wait();
    const double s = seconds(clock);
    if (task.errorCode() != 0 || QFile(path).size() != size) {
        std::fprintf(stderr, "download task failed: %d\n", task.errorCode());
        return 0;
    }
    return s;
}

double runCurl(const QString &url, const QString &path, qint64 size)
{
    QProcess curl;
    QEventLoop loop;
    // Connected before start(), so the signal that ends loop.exec() already has its receiver when
    // curl runs.
    QObject::connect(&curl, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), path, url});
    if (!curl.waitForStarted(10000)) {
        std::fprintf(stderr, "curl did not start\n");
        return 0;
    }
    loop.exec(); // the server answers from this thread
    const double s = seconds(clock);
    // Without -f curl exits with 0 even on an HTTP error reply, so the file size is what shows
    // that the whole body arrived.
    if (curl.exitCode() != 0 || QFile(path).size() != size) {
        std::fprintf(stderr, "curl failed: %d\n", curl.exitCode());
        return 0;
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each round's figures appear at once when stdout is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const qint64 size = 200LL << 20;
    QByteArray body(int(size), Qt::Uninitialized);
    // The array starts uninitialized, so each byte is written here. The product is 64-bit and does
    // not overflow at this size; i = 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
    for (qint64 i = 0; i < size; ++i)
        body[int(i)] = char((i * 2654435761u) >> 13);

    testsupport::LoopbackHttpServer server;
    testsupport::LoopbackHttpServer::Reply reply;
    reply.body = body;
    server.setReply(QStringLiteral("/big.bin"), reply);
    const QString url = server.baseUrl() + QStringLiteral("big.bin");
    QTemporaryDir dir;
    TaskScheduler scheduler(1);

    const double mb = size / 1048576.0;
    benchtiming::Rounds task, curl;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        const double c = runCurl(url, dir.filePath(QStringLiteral("curl.bin")), size);
        const double t = runTask(scheduler, url, dir.filePath(QStringLiteral("task.bin")), size);
        // Stops before a failed run's 0 reaches the medians or the divisions below.
        if (c <= 0 || t <= 0)
            return 1;
        curl.add(c);
        task.add(t);
        std::printf("round %d: curl %.0f MB/s, download task %.0f MB/s\n", round + 1, mb / c, mb / t);
        // With both files gone, the next round's size check cannot pass on an old download.
        QFile::remove(dir.filePath(QStringLiteral("curl.bin")));
        QFile::remove(dir.filePath(QStringLiteral("task.bin")));
    }
    // Takes seconds, so the throughput ratio is the inverse one, c / t: curl at 0.40 s and the
    // task at 0.50 s are 500 and 400 MB/s, ratio 0.80, which just meets the goal.
    const auto line = [mb](const char *when, double c, double t) {
        std::printf("%s: curl %.0f MB/s, download task %.0f MB/s, ratio download task / curl %.2f (goal >= 0.80: %s)\n",
                    when, mb / c, mb / t, c / t, benchtiming::verdict(c / t >= 0.8));
    };
    line("first round", curl.first, task.first);
    line("warm (median of the later rounds)", curl.warm(), task.warm());
    // A missed goal is only printed; the exit code tells of failed runs alone.
    return 0;
}
