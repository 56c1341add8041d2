#pragma once
// The integration-data pull: 13 tasks (17 requests) refill the 14
// integration tables of "ZyvView.qvt" inside one transaction, so that on
// any failure every table keeps what it held before.
#include "SyncZyvViewTask.h"

#include <HttpRequest.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class ZYVProgressBar;

namespace SyncZYVViewSpace {

class SyncZyvViewServer : public QObject
{
    Q_OBJECT

public:
    explicit SyncZyvViewServer(QObject *parent = nullptr);
    ~SyncZyvViewServer() override;

    bool run(std::shared_ptr<ZYVProgressBar> progress);

    // Requests through the pull's own network access manager with its headers.
    HttpResult get(const QString &url);
    HttpResult post(const QString &url, const QByteArray &body);
    static HttpCall buildRequest(const QString &url);

    QString errorText() const { return m_errorText; }
    const QList<SyncZyvViewTask *> &tasks() const { return m_tasks; }
    static QStringList tableNames();

private:
    void buildTasks();
    void clearTables();
    void rollbackIfOpen();

    QNetworkAccessManager *m_manager; // a child: every request of the pull goes through it
    QList<SyncZyvViewTask *> m_tasks;
    QString m_errorText;
};

} // namespace SyncZYVViewSpace
