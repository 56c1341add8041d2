#include "UpgradeServer.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

UpgradeServer::UpgradeServer(const QString &name) : m_name(name)
{
    QLocalSocket probe;
    probe.connectToServer(m_name, QIODevice::ReadWrite);
    if (probe.waitForConnected(500)) {
        m_upgradeRunning = true;
        probe.close();
        return;
    }
    m_server = new QLocalServer(this);
    // Only this user's processes may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &UpgradeServer::newLocalConnection);
    if (!m_server->listen(m_name) && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket file left by a crashed run: nobody answered on it.
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
}

UpgradeServer::~UpgradeServer() = default;

bool UpgradeServer::isListening() const
{
    return m_server && m_server->isListening();
}

void UpgradeServer::stop()
{
    if (!m_server)
        return;
    m_server->close();
    QLocalServer::removeServer(m_name);
    delete m_server;
    m_server = nullptr;
}

QString UpgradeServer::serverName()
{
    const QString own = qEnvironmentVariable("QUILLON_GUARD_NAME");
    if (!own.isEmpty())
        return own;
    return QStringLiteral("Renova-%1").arg(uint(getuid()));
}

void UpgradeServer::newLocalConnection()
{
    // The connection itself is the answer; nothing is exchanged.
}
