/*
 * Records a request that failed with a network code and prints it as one log line. The other
 * constructors all hand on to the last one, which alone sets the URL and the code; they differ in
 * whether the type name and the message are given or filled in.
 */
#include "NetworkError.h"

#include <QTextStream>

NetworkError::NetworkError(const QString &url, int networkErrorCode, const QString &sourceFile, int sourceLine)
    : NetworkError(QStringLiteral("NetworkError"), url, networkErrorCode,
                   QStringLiteral("Network Error: %1").arg(networkErrorCode), sourceFile, sourceLine)
{
}

NetworkError::NetworkError(const QString &url, int networkErrorCode, const QString &message,
                           const QString &sourceFile, int sourceLine)
    : NetworkError(QStringLiteral("NetworkError"), url, networkErrorCode, message, sourceFile, sourceLine)
{
}

NetworkError::NetworkError(const QString &typeName, const QString &url, int networkErrorCode,
                           const QString &sourceFile, int sourceLine)
    : NetworkError(typeName, url, networkErrorCode, QStringLiteral("Network SyncError: %1").arg(networkErrorCode),
                   sourceFile, sourceLine)
{
}

NetworkError::NetworkError(const QString &typeName, const QString &url, int networkErrorCode,
                           const QString &message, const QString &sourceFile, int sourceLine)
    : SyncError(typeName, message, sourceFile, sourceLine), m_url(url), m_networkErrorCode(networkErrorCode)
{
}

void NetworkError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    // Only the first 100 characters of the message go into the line; message() still returns the
    // whole text.
    out << "[<" << m_url << "><" << message().left(100) << "><" << m_networkErrorCode << ">] ";
    writeSuffix(out);
}
