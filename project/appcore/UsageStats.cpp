/*
 * Keeps two independent client states and one sink in function-local statics. Only the usage log's
 * client gates record, so create or init must come first; starting the main client does not let
 * records through.
 */
#include "UsageStats.h"

#include "ProductConfig.h"

namespace {

struct Client
{
    bool exists = false;
    QString product;
    QString version;
    bool running = false;
};

Client &logClient()
{
    static Client client;
    return client;
}

Client &mainClient()
{
    static Client client;
    return client;
}

UsageStats::Sink &sink()
{
    static UsageStats::Sink s;
    return s;
}

} // namespace

namespace UsageStats {

bool create()
{
    logClient().exists = true;
    return true;
}

void init(const QString &product, const QString &version)
{
    if (!create())
        return;
    logClient().product = product;
    logClient().version = version;
}

void record(const QString &functionName, const QString &json)
{
    // Without a client or a sink the record is dropped, not kept for later.
    if (logClient().exists && sink())
        sink()(functionName, json);
}

void release()
{
    // Resets only the client. The sink stays installed, so records reach it again after the next
    // create.
    logClient() = Client();
}

bool exists()
{
    return logClient().exists;
}

void setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace UsageStats

void startUsageStatistics()
{
    Client &client = mainClient();
    client.exists = true;
    client.product = ProductConfig::instance()->clientId();
    client.version = ProductConfig::instance()->version();
    client.running = true;
}

void stopUsageStatistics()
{
    mainClient() = Client();
}

bool usageStatisticsRunning()
{
    return mainClient().running;
}
