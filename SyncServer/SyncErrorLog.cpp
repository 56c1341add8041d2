/*
 * Keeps the errors in memory in the order they were added and appends them to one text file per
 * day. The add methods take the lock, create the error and pass it to add(), which flushes at once
 * in immediate mode. m_written counts the errors already handled, so flush() goes on from there.
 * add() and close() call flush() with the lock held, so m_mutex has to be recursive.
 */
#include "SyncErrorLog.h"

#include "FileError.h"
#include "NetworkError.h"
#include "QVTError.h"
#include "ServiceCallError.h"
#include "SystemError.h"
#include "UploadFileError.h"

#include <HttpRequest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

SyncErrorLog *SyncErrorLog::instance()
{
    // Never destroyed: worker threads may still add while statics go.
    static SyncErrorLog *log = new SyncErrorLog;
    return log;
}

SyncErrorLog::SyncErrorLog() = default;

SyncErrorLog::~SyncErrorLog()
{
    close();
}

QString SyncErrorLog::todayFileName()
{
    return SyncError::now().date().toString(Qt::ISODate) + QStringLiteral(".txt");
}

bool SyncErrorLog::openFile(const QString &path)
{
    // Deleting the old QFile also closes it. Append mode keeps what an earlier run wrote that day.
    delete m_file;
    m_file = new QFile(path);
    return m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool SyncErrorLog::open(const QString &path, bool immediateWrite)
{
    QMutexLocker lock(&m_mutex);
    m_immediateWrite = immediateWrite;
    // Starting from zero makes the next flush write every error still in the list, including those
    // added before the log was opened.
    m_written = 0;
    m_folder = QFileInfo(path).absolutePath();
    // If this fails, m_file still holds a closed file, and flush() tries again with the day's file
    // in the same folder.
    return openFile(path);
}

void SyncErrorLog::flush()
{
    QMutexLocker lock(&m_mutex);
    if (!m_file) {
        // Not open: the errors stay pending for the first flush after open.
        return;
    }
    for (int i = m_written; i < m_errors.size(); ++i) {
        const QString today = todayFileName();
        // Checked for each error, so the log changes files when the day does. A file opened under
        // any other name is also left for the dated one before the first error is written.
        if (QFileInfo(m_file->fileName()).fileName() != today || !m_file->isOpen()) {
            m_file->close();
            if (!openFile(QDir(m_folder).filePath(today)))
                continue;
        }
        m_errors.at(i)->writeTo(m_file);
    }
    m_written = m_errors.size();
    m_file->flush();
}

void SyncErrorLog::close()
{
    QMutexLocker lock(&m_mutex);
    // The errors have to be written before they are deleted. After this, pointers handed out by
    // the add methods or lastError() are no longer valid.
    flush();
    qDeleteAll(m_errors);
    m_errors.clear();
    m_written = 0;
    m_immediateWrite = false;
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
}

// Takes ownership of the error and expects the caller to hold m_mutex.
SyncError *SyncErrorLog::add(SyncError *error)
{
    m_errors.append(error);
    if (m_immediateWrite)
        flush();
    return error;
}

SyncError *SyncErrorLog::addFileError(const QString &path, const QString &message, const QString &sourceFile,
                                      int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new FileError(path, message, sourceFile, line));
}

SyncError *SyncErrorLog::addQVTError(const QString &message, const QString &sourceFile, int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new QVTError(message, sourceFile, line));
}

SyncError *SyncErrorLog::addNetworkError(const QString &url, int networkErrorCode, const QString &sourceFile,
                                         int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new NetworkError(HttpRequest::redactedUrl(url), networkErrorCode, sourceFile, line));
}

SyncError *SyncErrorLog::addNetworkError(const QString &url, int networkErrorCode, const QString &message,
                                         const QString &sourceFile, int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new NetworkError(HttpRequest::redactedUrl(url), networkErrorCode, message, sourceFile, line));
}

namespace {
// Longest text of a record's error, request body and message.
const int kKeptChars = 4096;
} // namespace

SyncError *SyncErrorLog::addServiceCallError(int serviceCode, const QString &errorText, const QString &url,
                                             const QByteArray &requestBody, const QString &message,
                                             const QString &sourceFile, int line)
{
    // A peer's whole reply is no record: the start tells what went wrong.
    const auto cutText = [](const QString &text) {
        // A text of 5000 characters keeps its first 4096 and ends in "…(904 more)"; one of exactly
        // 4096 stays whole.
        return text.size() <= kKeptChars ? text
                                         : text.left(kKeptChars) + QStringLiteral("…(%1 more)").arg(text.size() - kKeptChars);
    };
    // The same limit counts bytes here, since the body is a byte array.
    const QByteArray body = requestBody.size() <= kKeptChars
                                ? requestBody
                                : requestBody.left(kKeptChars) + "...(" + QByteArray::number(requestBody.size() - kKeptChars) + " more)";
    QMutexLocker lock(&m_mutex);
    return add(new ServiceCallError(serviceCode, HttpRequest::redactedText(cutText(errorText)),
                                    HttpRequest::redactedUrl(url), body, cutText(message), sourceFile, line));
}

SyncError *SyncErrorLog::addSystemError(const QString &message, const QString &sourceFile, int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new SystemError(message, sourceFile, line));
}

SyncError *SyncErrorLog::addUploadFileError(const QString &filePath, const QString &url, int networkErrorCode,
                                            const QString &sourceFile, int line)
{
    QMutexLocker lock(&m_mutex);
    return add(new UploadFileError(filePath, HttpRequest::redactedUrl(url), networkErrorCode, sourceFile, line));
}

SyncError *SyncErrorLog::lastError()
{
    QMutexLocker lock(&m_mutex);
    // The log keeps ownership, so the pointer is good only until close().
    return m_errors.isEmpty() ? nullptr : m_errors.last();
}

QString SyncErrorLog::filePath()
{
    QMutexLocker lock(&m_mutex);
    // The path can change with a flush on a new day, and is empty while no file is set.
    return m_file ? m_file->fileName() : QString();
}
