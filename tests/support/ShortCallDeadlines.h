#pragma once
// Shortens the deadlines of the cloud calls for one test and puts the
// program's back when it goes, also when an assertion ends the test early.
#include <NetworkDataServer.h>

namespace testsupport {

class ShortCallDeadlines
{
public:
    // idleMs < 0 leaves the longest silence of a peer as it is.
    ShortCallDeadlines(int deadlineMs, qint64 minBytesPerSecond, int idleMs = -1)
        : m_deadlineMs(NetworkDataServer::requestDeadlineMs()),
          m_idleMs(NetworkDataServer::transferTimeoutMs()),
          m_minBytesPerSecond(NetworkDataServer::minBytesPerSecond())
    {
        NetworkDataServer::setRequestDeadlineMs(deadlineMs);
        NetworkDataServer::setMinBytesPerSecond(minBytesPerSecond);
        if (idleMs >= 0)
            NetworkDataServer::setTransferTimeoutMs(idleMs);
    }
    ~ShortCallDeadlines()
    {
        NetworkDataServer::setRequestDeadlineMs(m_deadlineMs);
        NetworkDataServer::setTransferTimeoutMs(m_idleMs);
        NetworkDataServer::setMinBytesPerSecond(m_minBytesPerSecond);
    }
    ShortCallDeadlines(const ShortCallDeadlines &) = delete;
    ShortCallDeadlines &operator=(const ShortCallDeadlines &) = delete;

private:
    int m_deadlineMs;
    int m_idleMs;
    qint64 m_minBytesPerSecond;
};

} // namespace testsupport
