/*
 * Serves scripted HTTP answers on the loopback interface, driven by the event loop of the thread
 * that owns it. Bytes are gathered per socket until a whole request is there; it is then recorded,
 * passed to the handler, and the answer is written after the wanted delay.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() and base() report afterwards.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

HttpAnswer LoopbackHttpServer::json(const QByteArray &body, int status)
{
    HttpAnswer a;
    a.status = status;
    a.addHeader("Content-Type", "application/json");
    a.body = body;
    return a;
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onData(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may hold part of a request or several, so the loop takes out whole ones and leaves
    // the rest in the buffer for the next readyRead.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpExchange ex;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        ex.method = requestLine.value(0);
        ex.path = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                ex.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length the value is 0 and the request ends with its headers.
        const int length = ex.headers.value("content-length").toInt();
        // The 4 is the blank line's "\r\n\r\n": headers ending at 80 with a 10-byte body need 94
        // bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        ex.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_received.append(ex);

        const HttpAnswer answer = m_handler(ex);
        if (answer.never)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
        for (const auto &h : answer.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        // The client may disconnect during the delay; the pointer then becomes null and nothing is
        // written.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(answer.delayMs, this, [target, out]() {
            if (target)
                target->write(out);
        });
    }
}
