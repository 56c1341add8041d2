/*
 * Streams one HTTP reply body into a local file, with resumption, redirects and limits. run()
 * opens the file once and repeats attempt() for as long as the returned Outcome allows another
 * try. The open file, m_offset and the address carry over between attempts: m_offset is both the
 * number of bytes the file holds and the position the next Range request asks for. Within an
 * attempt a local event loop drives handlers that share flags by reference, and those flags decide
 * the Outcome once the loop ends. The result is set before finished is emitted, so a directly
 * connected listener can read it.
 */
#include "DownloadTableFileTask.h"

#include "SyncErrorLog.h"

#include <HttpRequest.h>
#include <KRVCommon.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <vector>

namespace {

const char kSource[] = "SyncServer\\DownloadTableFileTask";
// Five redirects are followed; the sixth ends the download.
const int kMaxRedirects = 5;
// Progress reaches the client queued on its own thread: a few notices a
// second are enough, however small the chunks of the transfer are.
const int kProgressIntervalMs = 100;
const size_t kReadChunk = 256 * 1024;
// How often the deadline is checked while a reply flows.
const int kDeadlineCheckMs = 250;
std::atomic<qint64> g_maxFileBytes{HttpRequest::kMaxSunkBodyBytes};

// The first byte position of "bytes <first>-<last>/<size>"; -1 when unreadable.
qint64 rangeStart(const QByteArray &contentRange)
{
    const QByteArray value = contentRange.trimmed();
    if (!value.startsWith("bytes "))
        return -1;
    bool ok = false;
    const qint64 first = value.mid(6, value.indexOf('-') - 6).trimmed().toLongLong(&ok);
    return ok ? first : -1;
}

} // namespace

DownloadTableFileTask::DownloadTableFileTask(bool withHeaders, QObject *parent)
    : HttpTask(parent), m_withHeaders(withHeaders)
{
}

DownloadTableFileTask::~DownloadTableFileTask() = default;

void DownloadTableFileTask::setRequest(const QString &url, const QString &authorization, const QString &path,
                                       const QString &name, qint64 offset, qint64 total)
{
    m_url = url;
    m_authorization = authorization;
    m_path = QDir::toNativeSeparators(path);
    m_name = name;
    m_offset = offset;
    m_total = total;
}

void DownloadTableFileTask::setDeadline(int deadlineMs, qint64 minBytesPerSecond)
{
    // With 0 the timer is not started, whatever the rate is.
    m_deadlineMs = qMax(0, deadlineMs);
    m_minBytesPerSecond = qMax<qint64>(0, minBytesPerSecond);
}

qint64 DownloadTableFileTask::maxFileBytes()
{
    return g_maxFileBytes;
}

void DownloadTableFileTask::setMaxFileBytes(qint64 bytes)
{
    // The limit applies to the whole process, running downloads included, because it is read at
    // each chunk.
    g_maxFileBytes = qMax<qint64>(1, bytes);
}

void DownloadTableFileTask::report(SyncError *error)
{
    emit DownloadError(error);
}

void DownloadTableFileTask::run()
{
    m_cancelled = false;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!directoryExists(folder))
        forceDirectories(folder);
    m_errorCode = 0;
    QFile file(m_path);
    // Unbuffered, so a full disk shows up at the write that hits it and m_offset does not count
    // bytes still held in a buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        report(SyncErrorLog::instance()->addSystemError(tr("Failed to open %0, access denied.").arg(m_path),
                                                        kSource, __LINE__));
        m_result = Result::Error;
        emit finished();
        return;
    }
    // The file starts empty, so the resume position is what it holds.
    m_offset = 0;
    // Started once, outside the loop, so retries and redirects use up the same deadline.
    m_clock.start();

    QNetworkAccessManager manager;
    QString address = m_url;
    int attemptsLeft = maxAttempts();
    int redirects = 0;
    Outcome last = Outcome::Done;
    for (;;) {
        last = attempt(manager, file, address);
        if (m_cancelled)
            break;
        if (last == Outcome::Redirected) {
            // Redirects have their own count and cost no attempt. The address stays changed, so a
            // later resume goes straight to the redirected place.
            if (++redirects > kMaxRedirects) {
                m_errorCode = QNetworkReply::TooManyRedirectsError;
                break;
            }
            continue;
        }
        // The count includes the first try: with a limit of 3, two retries follow it.
        if ((last == Outcome::Stalled || last == Outcome::CutShort) && --attemptsLeft > 0)
            continue;
        break;
    }
    if (file.isOpen())
        file.close();
    // A stalled attempt returns before it sets an error code, so the code is set here once no
    // retry is left.
    if (last == Outcome::Stalled && !m_cancelled)
        m_errorCode = QNetworkReply::TimeoutError;
    if (m_errorCode != 0)
        report(SyncErrorLog::instance()->addNetworkError(m_url, m_errorCode, kSource, __LINE__));
    // A cancel outranks any error code the closed reply left behind.
    m_result = m_cancelled ? Result::Cancelled : (m_errorCode == 0 ? Result::Success : Result::Error);
    emit finished();
}

DownloadTableFileTask::Outcome DownloadTableFileTask::attempt(QNetworkAccessManager &manager, QFile &file,
                                                              QString &address)
{
    const qint64 start = m_offset;
    qint64 base = start; // file position of this reply's first byte
    bool complete = false;
    bool classified = false;
    bool accept = false; // whether this reply's body belongs in the file
    bool writeFailed = false;
    bool badRange = false;
    bool tooLarge = false;
    bool tooSlow = false;

    const QUrl url(address, QUrl::TolerantMode);
    QNetworkRequest request(url);
    HttpHeaders headers;
    if (m_withHeaders) {
        headers = {{"Content-Type", "application/octet-stream"},
                   {"Authorization", m_authorization.toLocal8Bit()},
                   {"endpoint", "PC"}};
    }
    // With 500 bytes on disk this asks for "bytes=500-", that is, everything from the 501st byte
    // on.
    if (start > 0)
        headers.append(qMakePair(QByteArray("Range"), QByteArray("bytes=" + QByteArray::number(start) + "-")));
    HttpRequest::applyHeaders(request, headers);

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    bool progressSent = false;
    QEventLoop loop;
    // Progress is measured by what was written, not by what arrived, so a body that is being
    // discarded does not count.
    StallWatchdog watchdog(
        loop, [this] { return m_offset; }, [&complete] { return complete; }, m_offset);
    QNetworkReply *reply = manager.get(request);

    // Decides once per reply, from its status, where its body goes.
    auto classify = [&]() -> bool {
        if (classified)
            return accept;
        const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status nothing is decided yet, and the next call tries again.
        if (!statusValue.isValid())
            return false;
        classified = true;
        const int status = statusValue.toInt();
        if (status == 206) {
            const qint64 first = rangeStart(reply->rawHeader("Content-Range"));
            // A part that starts elsewhere would land at the wrong place in the file, so it is
            // refused, as is an unreadable range.
            if (first != start) {
                badRange = true;
                reply->abort();
                return false;
            }
            accept = true;
        } else if (status >= 200 && status < 300) {
            // The whole file again: what the file holds is replaced.
            if (start > 0) {
                // resize() leaves the write position where it was; without the seek the new data
                // would begin behind a gap.
                file.resize(0);
                file.seek(0);
                m_offset = 0;
                // The offset has just dropped, so the watchdog needs the new starting point to
                // compare with.
                watchdog.restartFrom(0);
                base = 0;
            }
            accept = true;
        }
        return accept;
    };
    // The body goes through one buffer of a fixed size: reading whole
    // arrivals instead allocates fresh memory for every one of them, which
    // costs more than the copy itself once the transfer runs ahead.
    std::vector<char> buffer(kReadChunk);
    // Runs on each arrival and once more after the loop. It also classifies a reply that has no
    // body, which the final outcome relies on.
    auto onData = [&]() {
        if (m_cancelled || writeFailed || badRange)
            return;
        const bool keep = classify();
        for (;;) {
            const qint64 n = reply->read(buffer.data(), qint64(buffer.size()));
            if (n <= 0)
                break;
            // Bodies of redirects and error replies are still read, to drain them, but not
            // written.
            if (!keep)
                continue;
            // Checked before writing, so the file does not grow past the limit: with a limit of
            // 1000 and 900 bytes held, a chunk of 200 is refused whole.
            if (m_offset + n > g_maxFileBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            if (file.write(buffer.data(), n) != n) {
                writeFailed = true;
                reply->abort();
                return;
            }
            // Advanced only after a full write, since the next attempt resumes from here.
            m_offset += n;
        }
        if (m_total > 0 && m_offset >= m_total)
            complete = true;
    };
    auto onProgress = [&](qint64 received, qint64 total) {
        if (total <= 0 || !classify())
            return;
        // The reply counts only its own body. Resumed at 400 with 600 bytes to come, the file's
        // total is 1000; after a restart from zero the base is 0.
        m_total = base + total;
        if (received == total)
            complete = true;
        // The first notice and those after completion skip the throttle, so the client sees both
        // the start and the end.
        if (complete || !progressSent || sinceProgress.elapsed() >= kProgressIntervalMs) {
            progressSent = true;
            sinceProgress.restart();
            emit ProgressChanged(m_offset, m_total);
        }
    };
    auto onCancel = [&]() {
        // Set first, because closing the reply can run other handlers, which then see the cancel.
        // The file is closed before it is deleted because Windows refuses to delete an open file.
        m_cancelled = true;
        reply->close();
        file.close();
        deleteFile(m_path);
    };

    // The deadline of the whole download grows with the bytes written.
    QTimer deadline;
    deadline.setInterval(kDeadlineCheckMs);
    connect(&deadline, &QTimer::timeout, reply, [&]() {
        // With a 30000 ms deadline and 10000 bytes per second, 1000000 written bytes add 100000
        // ms, so 130000 ms are allowed. A restart from zero takes that addition away again.
        const qint64 allowedMs = m_deadlineMs + (m_minBytesPerSecond > 0 ? m_offset * 1000 / m_minBytesPerSecond : 0);
        if (m_clock.elapsed() > allowedMs) {
            tooSlow = true;
            reply->abort();
        }
    });
    if (m_deadlineMs > 0)
        deadline.start();

    connect(reply, &QNetworkReply::readyRead, reply, onData);
    connect(reply, &QNetworkReply::downloadProgress, reply, onProgress);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the reply as context the handler runs in the reply's thread, inside the loop below, so
    // the file and the reply are not touched by the cancelling thread.
    const QMetaObject::Connection cancelLink = connect(this, &Task::cancelled, reply, onCancel);
    watchdog.start();
    // A reply that has already finished would not emit finished again, and the loop would have
    // nothing to end it.
    if (!reply->isFinished())
        loop.exec();
    watchdog.stop();
    deadline.stop();
    disconnect(cancelLink);

    if (watchdog.stalled()) {
        // Disconnected first, because abort() emits signals whose handlers would still act on the
        // file. m_offset stays as it is for the resume.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
        return Outcome::Stalled;
    }
    onData(); // what arrived with the end
    m_errorCode = reply->error();
    m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Outcome outcome = m_errorCode == 0 ? Outcome::Done : Outcome::Failed;
    // These flags are tested before the reply's own error, because the handlers' abort() leaves
    // only a general cancel code there.
    if (writeFailed) {
        report(SyncErrorLog::instance()->addSystemError(
            tr("Failed to write %0, disk full or access denied.").arg(m_path), kSource, __LINE__));
        m_errorCode = QNetworkReply::UnknownContentError;
        outcome = Outcome::Failed;
    } else if (badRange) {
        m_errorCode = QNetworkReply::ProtocolFailure;
        outcome = Outcome::Failed;
    } else if (tooLarge) {
        report(SyncErrorLog::instance()->addSystemError(
            QStringLiteral("文件 %0 超过 %1 字节，已停止下载。").arg(m_name.isEmpty() ? m_url : m_name).arg(g_maxFileBytes), kSource, __LINE__));
        m_errorCode = QNetworkReply::UnknownContentError;
        outcome = Outcome::Failed;
    } else if (tooSlow) {
        m_errorCode = QNetworkReply::TimeoutError;
        outcome = Outcome::Failed;
    } else if (!m_cancelled) {
        bool refused = false;
        const QUrl next = HttpRequest::followableRedirect(reply, url, "GET", &refused);
        if (next.isValid()) {
            // Written back through the reference, so the next attempt uses it.
            address = next.toString();
            outcome = Outcome::Redirected;
        } else if (refused) {
            m_errorCode = QNetworkReply::InsecureRedirectError;
            // A reply can end without an error and still be short: 700 of 1000 bytes counts as cut
            // off. Only accepted bodies qualify, so an error page is not retried.
            outcome = Outcome::Failed;
        } else if (accept && (m_errorCode == QNetworkReply::RemoteHostClosedError
                              || (m_errorCode == 0 && m_total > 0 && m_offset < m_total))) {
            // Cut short by the peer: resumed like a stall.
            outcome = Outcome::CutShort;
            // Kept for the case that no attempt is left; a later attempt that ends normally
            // overwrites it.
            if (m_errorCode == 0)
                m_errorCode = QNetworkReply::RemoteHostClosedError;
        }
    }
    if (outcome == Outcome::Redirected)
        m_errorCode = 0;
    // The handlers refer to locals of this function, so none may run once it has returned; the
    // reply itself is deleted later by the event loop.
    reply->disconnect();
    reply->deleteLater();
    return outcome;
}
