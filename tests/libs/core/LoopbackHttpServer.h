#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for client tests: each request is
// answered by the handler, optionally after a delay or never.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

struct HttpExchange
{
    QByteArray method;
    QByteArray path; // with the query
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;    // wait before answering
    bool never = false; // keep the connection open without answering

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
};

class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpExchange &)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer() override;

    quint16 port() const;
    QString base() const; // "http://127.0.0.1:<port>"
    const QList<HttpExchange> &received() const { return m_received; }

    static HttpAnswer json(const QByteArray &body, int status = 200);

private:
    void onConnection();
    void onData(QTcpSocket *socket);

    Handler m_handler;
    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<HttpExchange> m_received;
};
