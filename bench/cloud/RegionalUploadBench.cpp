// The one-chunk model upload of the regional file service against
// `curl -F` posting the same file to the same loopback route (the server
// runs on a thread of its own). Prints the throughput ratio.
#include "BenchTiming.h"
#include "LoopbackHttpServer.h"

#include <SyncChongQingData.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.rvt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, 'm');
        for (qint64 i = 0; i < megabytes; ++i)
            f.write(block);
    }

    std::promise<QString> base;
    // Written on the server's thread and read here after each upload has finished.
    std::atomic<qint64> received{0};
    // Set by the server's thread before it fulfils the promise, and used here after the future has
    // delivered, so the pointer is in place by then.
    QEventLoop *serverLoop = nullptr;
    // Server and event loop are created inside the thread's function, so they belong to that
    // thread and handle requests while main is blocked in waitForFinished.
    std::unique_ptr<QThread> serverThread(QThread::create([&] {
        testsupport::LoopbackHttpServer server;
        server.route("POST", QStringLiteral("/zzj/api/v1/FlowJs/Upload"),
                     [&](const testsupport::LoopbackHttpServer::Request &r) {
                         received = r.body.size();
                         return testsupport::LoopbackHttpServer::json(R"({"item":{"id":"1","path":"/p"}})");
                     });
        QEventLoop loop;
        serverLoop = &loop;
        base.set_value(server.baseUrl());
        loop.exec();
    }));
    serverThread->start();
    // Waits until the server is listening. The path is appended without a slash, so the base
    // address has to end with one.
    const QString url = base.get_future().get() + QStringLiteral("zzj/api/v1/FlowJs/Upload");

    benchtiming::Rounds ours, byCurl;
    qint64 oursBytes = 0, curlBytes = 0;
    for (int run = 0; run < 3; ++run) {
        // A new object in every run, as curl is a new process in every run.
        SyncChongQingData sync;
        QString id, filePath;
        QElapsedTimer t;
        t.start();
        const bool ok = sync.uploadFileChunk(url, {{QStringLiteral("FileHash"), QStringLiteral("h")}}, path,
                                             QStringLiteral("Bearer x"), id, filePath);
        ours.add(t.nsecsElapsed() / 1e6);
        // Copied at once, because curl's request overwrites the same counter.
        oursBytes = received;
        if (!ok)
            std::printf("upload failed\n");

        QProcess curl;
        t.restart();
        // The empty "Expect:" header stops curl from asking for a 100-continue reply before a
        // large body, which could add a wait to its time. The clock starts before the process
        // does, so curl's start-up counts.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QStringLiteral("-H"), QStringLiteral("Expect:"),
                                            QStringLiteral("-F"), QStringLiteral("Chunk=@") + path,
                                            QStringLiteral("-F"), QStringLiteral("FileHash=h"), url});
        curl.waitForFinished(-1);
        byCurl.add(t.nsecsElapsed() / 1e6);
        curlBytes = received;
    }
    // The loop lives in another thread, so quit is queued to it. The wait that follows keeps the
    // captured locals alive until the thread has ended.
    QMetaObject::invokeMethod(serverLoop, "quit", Qt::QueuedConnection);
    serverThread->wait();
    std::printf("upload of %lld MB (%lld body bytes; curl -F %lld):\n", megabytes, oursBytes, curlBytes);
    const auto line = [](const char *when, double o, double c) {
        std::printf("  %s: ours %.1f ms, curl %.1f ms, ratio curl / ours %.2f (goal >= 0.8: %s)\n", when, o, c, c / o,
                    benchtiming::verdict(c / o >= 0.8));
    };
    line("first run", ours.first, byCurl.first);
    line("warm (median of the later runs)", ours.warm(), byCurl.warm());
    return 0;
}
