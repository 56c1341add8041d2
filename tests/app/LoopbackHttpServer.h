/*
 * Listens on the loopback address and works entirely in slots, so a caller must register its
 * answers first and then let the event loop run. Incoming bytes gather per socket until the blank
 * line that ends the headers. The request is then recorded and its reply looked up by method and
 * target. The reply announces that the connection closes, and the socket is disconnected once it
 * is written.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: answers each request from
// a table of "METHOD path?query" keys and records what it was asked.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class LoopbackHttpServer : public QObject
{
public:
    struct Response {
        int status = 200;
        QByteArray body;
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray authorization;
    };

    LoopbackHttpServer()
    {
        // Port 0 lets the system pick a free port, so servers running side by side do not collide;
        // base() reads the number back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    void answer(const QByteArray &key, const Response &response) { m_routes.insert(key, response); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Headers may arrive in pieces. Without the blank line the bytes stay buffered for the
        // next readyRead.
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request{first.value(0), first.value(1), QByteArray()};
        for (const QByteArray &line : lines) {
            // Header names ignore case, so a lower-case copy is compared, while the value is cut
            // from the original line after the 14 characters of the name and colon.
            if (line.toLower().startsWith("authorization:"))
                request.authorization = line.mid(14).trimmed();
        }
        m_requests.append(request);
        // The key must match exactly, query string included; an unknown one gets 404 with an empty
        // JSON object.
        const Response response =
            m_routes.value(request.method + ' ' + request.target, Response{404, QByteArray("{}")});
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Length: " +
                           QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n" + response.body;
        socket->write(reply);
        socket->disconnectFromHost();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};
