#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: handler routes by method
// and path pattern, canned replies by request target (which override the
// handlers), a record of what was asked, routes that answer late or never,
// and a reader of multipart form bodies.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QVector>

#include <functional>

class QTcpSocket;

namespace testsupport {

class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply
    {
        int status = 200;
        QByteArray body;
        Headers headers;
        bool silent = false; // accept the request, never answer
        int delayMs = 0;     // wait before answering
        // Faults of a peer: after this many body bytes the server stops
        // sending and keeps the connection open (stall) or closes it (drop).
        qint64 stallAfter = -1;
        qint64 dropAfter = -1;
        // A slow peer: the body one byte every trickleMs (0: at once).
        int trickleMs = 0;
        // Answers "Range: bytes=<n>-" with 206 and the rest of the body.
        bool ranges = false;

        void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
    };

    struct Request
    {
        QByteArray method;
        QString target; // path and query, percent-decoded
        QByteArray rawTarget; // as sent
        Headers headers;
        QByteArray body;
        // Values of the path pattern's "{name}" parts (handler routes).
        QHash<QString, QString> params;
        // When the whole request was in, on the server's clock (clockNsecs).
        qint64 receivedNsecs = 0;
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QString path() const; // decoded, without the query
        // A query item, decoded ("" when absent).
        QString queryValue(const QString &name) const;
    };

    // One part of a multipart form body.
    struct Part
    {
        Headers headers;
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };
    // The parts of a "multipart/form-data" request; empty when the body is
    // not one (no boundary, or not closed by it).
    static QList<Part> readMultipart(const Request &request);

    using Handler = std::function<Reply(const Request &request)>;
    // Requests of the method whose path matches the pattern go to the
    // handler. "{name}" matches one path segment and lands in
    // Request::params. Canned replies and sequences of the same target
    // come first.
    void route(const QByteArray &method, const QString &pattern, const Handler &handler);
    // Runs before each request is answered (a peer acting in between).
    void setBeforeEachRequest(const std::function<void(const Request &)> &hook) { m_beforeEach = hook; }

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Routes match the request target (path and query) exactly, or else the
    // path alone, whatever the method. Unknown targets get 404.
    void setReply(const QString &target, const Reply &reply);
    void setReply(const QString &target, int status, const QByteArray &body);
    void setJson(const QString &target, const QByteArray &json);
    static Reply json(const QByteArray &body, int status = 200);
    void setFile(const QString &target, const QByteArray &bytes, const QByteArray &fileName);
    void setSilent(const QString &target);
    // The target answers by its route (or 404) again.
    void clearReply(const QString &target) { m_routes.remove(target); }
    // Replies in turn to the requests of one target; the last one repeats.
    void setSequence(const QString &target, const QList<Reply> &replies);

    const QList<Request> &requests() const { return m_requests; }
    QStringList targets() const;
    int count(const QString &target) const { return targets().count(target); }
    // A header of the last request ("" when it had none).
    QByteArray lastHeader(const QByteArray &name) const;
    // Time spent so far inside the handler routes: the server's own work,
    // which benchmarks running it in their process leave out of a client's.
    qint64 handlerNsecs() const { return m_handlerNsecs; }
    // Nanoseconds since the server was made: the clock of receivedNsecs.
    qint64 clockNsecs() const { return m_clock.nsecsElapsed(); }

    // A base URL on which nothing listens.
    static QString unreachableUrl();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    static void answer(QTcpSocket *socket, const Request &request, const Reply &reply);

    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    bool matchRoute(Request &request, Handler *handler) const;

    QTcpServer m_server;
    QVector<Route> m_handlers;
    std::function<void(const Request &)> m_beforeEach;
    QHash<QString, Reply> m_routes;
    QHash<QString, QList<Reply>> m_sequences;
    QHash<QString, int> m_sequenceUse;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    qint64 m_handlerNsecs = 0;
    QElapsedTimer m_clock;
};

} // namespace testsupport
