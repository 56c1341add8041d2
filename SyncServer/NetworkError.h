#pragma once
// A request that failed on the wire.
#include "SyncError.h"

class NetworkError : public SyncError
{
public:
    // Message "Network Error: <code>".
    NetworkError(const QString &url, int networkErrorCode, const QString &sourceFile, int sourceLine);
    NetworkError(const QString &url, int networkErrorCode, const QString &message, const QString &sourceFile,
                 int sourceLine);
    void writeTo(QIODevice *device) const override;

    QString url() const { return m_url; }
    int networkErrorCode() const { return m_networkErrorCode; }

protected:
    // For the kinds: message "Network SyncError: <code>".
    NetworkError(const QString &typeName, const QString &url, int networkErrorCode, const QString &sourceFile,
                 int sourceLine);
    NetworkError(const QString &typeName, const QString &url, int networkErrorCode, const QString &message,
                 const QString &sourceFile, int sourceLine);

private:
    QString m_url;
    int m_networkErrorCode = 0;
};
