/*
 * Gives each test a server, a temporary folder, an open error log and global login values, and
 * runs a task to its end on a one-worker scheduler. runTask lets the task finish by itself and
 * runCancelled stops it. Both block until the scheduler's wait returns, so the gathered errors can
 * be read straight after. The stall interval, attempt limit, log and global object are shared by
 * the whole process, so TearDown resets or closes them.
 */
#pragma once
// Runs transfer tasks against a loopback server with short stall intervals
// and collects what they report.
#include "HttpTask.h"
#include "LoopbackHttpServer.h"
#include "SyncErrorLog.h"
#include "TaskScheduler.h"
#include "TempDir.h"
#include "UploadTableFileTask.h"

#include <Global.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HttpTask::setStallIntervalMs(400);
        HttpTask::setMaxAttempts(30);
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer TOKENSECRET");
        g->tenantID = QStringLiteral("tenant-7");
        g->projectService = server.baseUrl();
        logPath = dir.file(SyncErrorLog::todayFileName());
        SyncErrorLog::instance()->open(logPath, true);
    }
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        Singleton<Global>::destory();
        HttpTask::setStallIntervalMs(30000);
        HttpTask::setMaxAttempts(30);
    }

    // Runs the task on a one-worker scheduler; its error notices are kept.
    template <typename T>
    void runTask(T &task)
    {
        // Results of an earlier run are dropped first. Use a task object for one run only, as a
        // second call would connect it again and count its notices twice.
        errors.clear();
        finished = 0;
        QObject::connect(&task, &Task::finished, &task, [this] { ++finished; });
        connectErrors(task);
        TaskScheduler scheduler(1);
        scheduler.addTask(&task);
        scheduler.wait();
    }
    // The same, cancelled through the scheduler after 400 ms; the time the
    // task took to end.
    template <typename T>
    qint64 runCancelled(T &task)
    {
        errors.clear();
        connectErrors(task);
        TaskScheduler scheduler(1);
        scheduler.addTask(&task);
        // The timer fires inside the event loop of wait. With the scheduler as context, it is
        // dropped if the task ends sooner and the scheduler goes away.
        QTimer::singleShot(400, &scheduler, [&] { scheduler.cancel(); });
        QElapsedTimer clock;
        clock.start();
        scheduler.wait();
        return clock.elapsed();
    }
    template <typename T>
    void connectErrors(T &task)
    {
        // Only the pointers are kept, and the fixture neither copies nor deletes the errors.
        auto keep = [this](SyncError *e) { errors << e; };
        // Decided at compile time, so an upload task need not have a DownloadError signal, nor a
        // download task an UploadError.
        if constexpr (std::is_base_of_v<UploadTableFileTask, T>)
            QObject::connect(&task, &UploadTableFileTask::UploadError, &task, keep);
        else
            QObject::connect(&task, &T::DownloadError, &task, keep);
    }

    // The base address ends in a slash, so the target's leading one is cut: "/up" adds "up".
    QString url(const QString &target) const { return server.baseUrl() + target.mid(1); }
    QByteArray log() const
    {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The same size and seed give the same bytes each time. The arithmetic wraps at 32 bits and
    // the top byte of each step is kept.
    static QByteArray pattern(int size, int seed = 1)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        quint32 x = 2166136261u ^ quint32(seed);
        for (int i = 0; i < size; ++i) {
            x = x * 16777619u + 12345u;
            bytes[i] = char(x >> 24);
        }
        return bytes;
    }

    testsupport::LoopbackHttpServer server;
    testsupport::TempDir dir;
    QString logPath;
    QList<SyncError *> errors;
    int finished = 0;
};
