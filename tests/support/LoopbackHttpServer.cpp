/*
 * Gathers each connection's bytes in a buffer until a whole request is in, picks a reply, records
 * the request and writes the answer, then closes the connection unless the reply is silent or
 * stalls. A sequence is tried first, then a canned reply for the full target, then one for the
 * path alone, then the handler routes, and at last a 404. Everything runs from socket and timer
 * signals, so the server's thread needs a running event loop. Replies are looked up when a request
 * completes, so they must be set before that.
 */
#include "LoopbackHttpServer.h"

#include <memory>

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace testsupport {

// Names compare without regard to case and the first match wins when a header repeats. An absent
// header and an empty one both give an empty value; hasHeader tells them apart.
QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString LoopbackHttpServer::Request::path() const
{
    return target.section(QLatin1Char('?'), 0, 0);
}

QString LoopbackHttpServer::Request::queryValue(const QString &name) const
{
    // Splits the raw target, not the decoded one, so an escaped separator stays inside its value:
    // "/a?q=x%26y" gives "x&y" for q, where decoding first would cut it at the "&".
    const int mark = rawTarget.indexOf('?');
    if (mark < 0)
        return QString();
    const QUrlQuery query(QString::fromLatin1(rawTarget.mid(mark + 1)));
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Walks the body from delimiter to delimiter. Broken framing returns an empty list, dropping parts
// already read, so a caller never sees half a form.
QList<LoopbackHttpServer::Part> LoopbackHttpServer::readMultipart(const Request &request)
{
    QList<Part> parts;
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (!type.trimmed().startsWith("multipart/form-data") || at < 0)
        return parts;
    // 9 is the length of "boundary=". Parameters after a semicolon and surrounding quotes are cut
    // off, since the delimiter in the body carries neither.
    QByteArray boundary = type.mid(at + 9);
    const int semicolon = boundary.indexOf(';');
    if (semicolon >= 0)
        boundary = boundary.left(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    int pos = body.indexOf(delimiter);
    if (pos < 0)
        return parts;
    // At the top of each round pos stands on the first dash of a delimiter. What follows it
    // decides: two dashes end the form, a line break starts a part.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return {};
        pos += 2;
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return {};
        // The line break before a delimiter belongs to the delimiter, so it is searched for along
        // with it and kept out of the data. Starting right after the blank line lets an empty part
        // match at once.
        const int next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            return {};
        Part part;
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const int colon = trimmed.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = trimmed.left(colon).trimmed();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            part.headers.append(qMakePair(name, value));
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                part.contentType = value;
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) != 0)
                continue;
            // The leading "form-data" has no equals sign and is skipped; name and filename are
            // taken without their quotes.
            for (const QByteArray &item : value.split(';')) {
                const QByteArray entry = item.trimmed();
                const int eq = entry.indexOf('=');
                if (eq < 0)
                    continue;
                QByteArray v = entry.mid(eq + 1).trimmed();
                if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2)
                    v = v.mid(1, v.size() - 2);
                const QByteArray key = entry.left(eq).trimmed();
                if (key == "name")
                    part.name = QString::fromUtf8(v);
                else if (key == "filename")
                    part.fileName = QString::fromUtf8(v);
            }
        }
        // With headerEnd at 50 and next at 60, the data is the 6 bytes from 54 on.
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Steps over the line break to the delimiter's dashes, where the next round expects pos.
        pos = next + 2;
    }
}

// Empty segments are dropped here and in matchRoute, so leading, trailing and doubled slashes make
// no difference.
void LoopbackHttpServer::route(const QByteArray &method, const QString &pattern, const Handler &handler)
{
    m_handlers.append({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), handler});
}

// Tries the routes in the order they were added; the first that fits wins. The pattern
// "/items/{id}" on "/items/7" sets params to id = 7. The request and the handler are written only
// on a match.
bool LoopbackHttpServer::matchRoute(Request &request, Handler *handler) const
{
    const QStringList segments = request.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const Route &route : m_handlers) {
        if (route.method != request.method || route.segments.size() != segments.size())
            continue;
        // Fresh for each route, so values captured by one that fails further on don't reach the
        // next.
        QHash<QString, QString> params;
        bool matches = true;
        for (int i = 0; matches && i < segments.size(); ++i) {
            const QString &want = route.segments.at(i);
            if (want.startsWith(QLatin1Char('{')) && want.endsWith(QLatin1Char('}')))
                params.insert(want.mid(1, want.size() - 2), segments.at(i));
            else
                matches = want == segments.at(i);
        }
        if (matches) {
            request.params = params;
            *handler = route.handler;
            return true;
        }
    }
    return false;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_clock.start();
    // Port 0 lets the system choose a free port, so servers can run side by side; baseUrl reports
    // the one chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets still open (silent routes) go before the members they use.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        // Disconnected first, because abort can emit disconnected, whose handler would touch
        // m_buffers and schedule a second deletion of the socket.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_server.close();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void LoopbackHttpServer::setReply(const QString &target, const Reply &reply)
{
    m_routes.insert(target, reply);
}

void LoopbackHttpServer::setReply(const QString &target, int status, const QByteArray &body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    setReply(target, reply);
}

LoopbackHttpServer::Reply LoopbackHttpServer::json(const QByteArray &body, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.addHeader("Content-Type", "application/json");
    return reply;
}

void LoopbackHttpServer::setJson(const QString &target, const QByteArray &json)
{
    setReply(target, LoopbackHttpServer::json(json));
}

void LoopbackHttpServer::setFile(const QString &target, const QByteArray &bytes, const QByteArray &fileName)
{
    Reply reply;
    reply.body = bytes;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    reply.headers.append(qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + fileName + "\""));
    setReply(target, reply);
}

void LoopbackHttpServer::setSilent(const QString &target)
{
    Reply reply;
    reply.silent = true;
    setReply(target, reply);
}

// Setting a sequence again restarts it at its first reply. An empty list counts as no sequence,
// and the lookup goes on to the canned replies.
void LoopbackHttpServer::setSequence(const QString &target, const QList<Reply> &replies)
{
    m_sequences.insert(target, replies);
    m_sequenceUse.insert(target, 0);
}

QStringList LoopbackHttpServer::targets() const
{
    QStringList list;
    for (const Request &r : m_requests)
        list.append(r.target);
    return list;
}

QByteArray LoopbackHttpServer::lastHeader(const QByteArray &name) const
{
    return m_requests.isEmpty() ? QByteArray() : m_requests.last().header(name);
}

QString LoopbackHttpServer::unreachableUrl()
{
    // Borrows a free port just long enough to learn its number.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

void LoopbackHttpServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by the socket's address, which a later socket may reuse, so the
            // entry must go with the socket. Deletion is deferred because this runs inside the
            // socket's own signal.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs for each chunk that arrives and returns early until the headers and then the body are
// complete; the buffer keeps what came so far.
void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.rawTarget = requestLine.value(1);
    request.target = QUrl::fromPercentEncoding(request.rawTarget);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    // Without a Content-Length this is 0 and the request is complete at the blank line. With the
    // headers ending at 100 and a length of 20, 124 bytes are needed.
    const int length = request.header("Content-Length").toInt();
    if (buffer.size() < end + 4 + length)
        return; // the body is still on its way
    request.body = buffer.mid(end + 4, length);
    // Stamped before the hook and the handler run, so their time is not counted in the arrival.
    request.receivedNsecs = m_clock.nsecsElapsed();
    buffer.clear();
    if (m_beforeEach)
        m_beforeEach(request);

    Reply reply;
    Handler handler;
    const QString path = request.target.section(QLatin1Char('?'), 0, 0);
    const QString sequence = m_sequences.contains(request.target) ? request.target : path;
    if (!m_sequences.value(sequence).isEmpty()) {
        const QList<Reply> &replies = m_sequences[sequence];
        int &use = m_sequenceUse[sequence];
        // Three replies are used as 0, 1, 2, 2 and so on.
        reply = replies.at(qMin(use, replies.size() - 1));
        ++use;
    } else if (m_routes.contains(request.target)) {
        reply = m_routes.value(request.target);
    } else if (m_routes.contains(path)) {
        reply = m_routes.value(path);
    } else if (matchRoute(request, &handler)) {
        QElapsedTimer clock;
        clock.start();
        reply = handler(request);
        m_handlerNsecs += clock.nsecsElapsed();
    } else {
        reply.status = 404;
        reply.body = "not found";
    }
    // Recorded after the handler ran, so a handler sees only earlier requests in the record, and
    // the entry holds the params. Silent requests are recorded too.
    m_requests.append(request);
    if (reply.silent)
        return;
    if (reply.delayMs <= 0) {
        answer(socket, request, reply);
        return;
    }
    // The client may hang up during the delay and its socket be deleted; the guarded pointer is
    // then null and no answer is written.
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(reply.delayMs, this, [target, request, reply] {
        if (target)
            answer(target, request, reply);
    });
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request, const Reply &reply)
{
    int status = reply.status;
    QByteArray body = reply.body;
    Headers headers = reply.headers;
    const QByteArray range = request.header("Range");
    if (reply.ranges && status == 200 && range.startsWith("bytes=")) {
        // For "bytes=100-" on a 250-byte body, from is 100: the reply becomes 206 with "bytes
        // 100-249/250" and the last 150 bytes. A start at or past the end leaves the full 200
        // reply.
        const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        if (from < body.size()) {
            headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + "-"
                                                                      + QByteArray::number(body.size() - 1) + "/"
                                                                      + QByteArray::number(body.size())));
            body = body.mid(int(from));
            status = 206;
        }
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status < 400 ? " OK" : " Error") + "\r\n";
    for (const auto &header : headers)
        response += header.first + ": " + header.second + "\r\n";
    // Counts the whole body even when a stall or drop will cut it short, so the client can tell
    // that bytes are missing.
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    // A stall takes precedence over a drop, and both over a trickle. Zero is a real setting:
    // headers only, no body.
    if (reply.stallAfter >= 0) {
        socket->write(response + body.left(int(reply.stallAfter)));
        return; // stays open and never sends the rest
    }
    if (reply.dropAfter >= 0) {
        socket->write(response + body.left(int(reply.dropAfter)));
        socket->disconnectFromHost();
        return;
    }
    socket->write(response);
    if (reply.trickleMs > 0) {
        // The timer is the socket's child, so it ends with it if the client leaves early. The
        // count is shared so that it lasts from tick to tick. Three bytes at 50 ms go out at about
        // 50, 100 and 150 ms, and the connection closes at 200.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(reply.trickleMs);
        return;
    }
    socket->write(body);
    // Closes only after the bytes still queued for writing have been sent.
    socket->disconnectFromHost();
}

} // namespace testsupport
