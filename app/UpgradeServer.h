#pragma once
// The running-instance guard: a local socket server that a Quillon process
// holds while it checks for and downloads an upgrade, so that a second
// start in that time is refused. The name is the upgrade tool's, per user.
#include <QObject>
#include <QString>

class QLocalServer;

class UpgradeServer : public QObject
{
    Q_OBJECT
public:
    // Probes the name for 500 ms; when nobody answers, listens under it.
    explicit UpgradeServer(const QString &name = serverName());
    ~UpgradeServer() override;

    bool isUpgradeRunning() const { return m_upgradeRunning; }
    bool isListening() const;
    void stop();

    // "Renova-<user id>", or the name in QUILLON_GUARD_NAME when that is set
    // (tests, so that they never meet a Quillon the user has open).
    static QString serverName();

private slots:
    void newLocalConnection();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_upgradeRunning = false;
};
