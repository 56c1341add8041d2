#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests: canned replies by
// request path, a record of what was asked, and routes that never answer.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class LoopbackHttpServer;

// Makes the route never answer and lets the HTTP client give up after a
// second, so time-out paths are tested quickly.
void silence(LoopbackHttpServer &server, const QString &target);

class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false; // accept the request, never answer
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Routes match the request target (path and query) exactly, or else the
    // path alone. Unknown targets get 404.
    void setReply(const QString &target, const Reply &reply);
    void setJson(const QString &target, const QByteArray &json);
    void setFile(const QString &target, const QByteArray &bytes, const QByteArray &fileName);
    void setSilent(const QString &target);

    QStringList targets() const { return m_targets; }
    int count(const QString &target) const { return m_targets.count(target); }
    QByteArray lastHeader(const QByteArray &name) const;

    // A base URL on which nothing listens.
    static QString unreachableUrl();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
    QStringList m_targets;
    QList<QPair<QByteArray, QByteArray>> m_lastHeaders;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
