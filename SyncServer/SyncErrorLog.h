#pragma once
// The process-wide creator, owner and writer of every sync error: one line
// per error in a text file per day ("<yyyy-MM-dd>.txt" in the folder of the
// file it was opened on). Errors added before the log is opened are kept
// and written by the first flush after it. Safe to use from any thread.
//
// Addresses are written with the values of credential-like query items
// (tokens, signatures, keys) and any user information replaced, so a log
// line never carries a credential.
#include <QByteArray>
#include <QList>
#include <QRecursiveMutex>
#include <QString>

class QFile;
class SyncError;

class SyncErrorLog
{
public:
    static SyncErrorLog *instance();

    // Opens the file for appending; false when it cannot be opened.
    bool open(const QString &path, bool immediateWrite);
    // Writes what is pending, deletes every error and closes the file.
    void close();
    // Writes the errors not yet written.
    void flush();

    SyncError *addFileError(const QString &path, const QString &message, const QString &sourceFile, int line);
    SyncError *addQVTError(const QString &message, const QString &sourceFile, int line);
    SyncError *addNetworkError(const QString &url, int networkErrorCode, const QString &sourceFile, int line);
    SyncError *addNetworkError(const QString &url, int networkErrorCode, const QString &message,
                               const QString &sourceFile, int line);
    SyncError *addServiceCallError(int serviceCode, const QString &errorText, const QString &url,
                                   const QByteArray &requestBody, const QString &message,
                                   const QString &sourceFile, int line);
    SyncError *addSystemError(const QString &message, const QString &sourceFile, int line);
    SyncError *addUploadFileError(const QString &filePath, const QString &url, int networkErrorCode,
                                  const QString &sourceFile, int line);

    // The error added last; null when none.
    SyncError *lastError();
    // The path of the open day file ("" when closed).
    QString filePath();

    // "<yyyy-MM-dd>.txt" of today.
    static QString todayFileName();

private:
    SyncErrorLog();
    ~SyncErrorLog();
    SyncError *add(SyncError *error);
    bool openFile(const QString &path);

    QRecursiveMutex m_mutex;
    bool m_immediateWrite = false;
    int m_written = 0;
    QFile *m_file = nullptr;
    QString m_folder;
    QList<SyncError *> m_errors;
};
