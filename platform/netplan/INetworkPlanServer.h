#pragma once
// The network-planning program's plan server: opens a plan file, hands out
// its jobs and non-working days as JSON texts and takes real dates back.
// Created by its class; on this system the class is registered only by
// whoever provides a server (none is installed).
#include <QString>

#include <functional>
#include <memory>

class INetworkPlanServer
{
public:
    virtual ~INetworkPlanServer() = default;
    // 0 when the file is open.
    virtual long openPlan(const QString &path) = 0;
    virtual void jobs(QString *json) = 0;
    virtual void holidays(QString *json) = 0;
    // Seconds since 1970-01-01, 0 for none.
    virtual void setRealStart(int jobId, quint32 seconds, long *out) = 0;
    virtual void setRealFinish(int jobId, quint32 seconds, long *out) = 0;
    virtual void sendFilePath(const QString &path) = 0;
    // After real dates were written back.
    virtual void commitRealDates(bool save, int a, int b, bool flag) = 0;
    // After the schedule was written.
    virtual void afterImport(int value) = 0;
};

namespace netplan {

constexpr qint32 kClassNotRegistered = qint32(0x80040154u);

using ServerFactory = std::function<std::unique_ptr<INetworkPlanServer>()>;

// 0 and the server, or kClassNotRegistered and null.
qint32 createServer(std::unique_ptr<INetworkPlanServer> &server);
// Registers the class (an empty factory unregisters it).
void registerServerClass(ServerFactory factory);

} // namespace netplan
