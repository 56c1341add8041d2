#pragma once
// The usage-statistics client. There is no statistics service here: the
// records stay on this computer (the usage log writes its own lines) and
// are handed to a sink that tests and tools may install; nothing is sent.
#include <QString>

#include <functional>

namespace UsageStats {

using Sink = std::function<void(const QString &functionName, const QString &json)>;

// The usage log's client.
bool create();
void init(const QString &product, const QString &version);
void record(const QString &functionName, const QString &json);
void release();
bool exists();

// Where records go; empty: nowhere.
void setSink(Sink sink);

} // namespace UsageStats

// The client that main starts and stops around the whole run.
void startUsageStatistics();
void stopUsageStatistics();
bool usageStatisticsRunning();
