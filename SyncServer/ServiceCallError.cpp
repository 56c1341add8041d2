/*
 * Records an error answered by the service itself. The base gets network code 0, since the
 * service's code is kept apart, and writeTo replaces the base's line with one that holds the
 * service code, the full message, the error text and the request body.
 */
#include "ServiceCallError.h"

#include <QTextStream>

ServiceCallError::ServiceCallError(int serviceCode, const QString &errorText, const QString &url,
                                   const QByteArray &requestBody, const QString &message, const QString &sourceFile,
                                   int sourceLine)
    : NetworkError(QStringLiteral("ServiceCallError"), url, 0, message, sourceFile, sourceLine),
      m_serviceCode(serviceCode), m_errorText(errorText), m_requestBody(requestBody)
{
}

void ServiceCallError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    out << "[<" << url() << "><" << m_serviceCode << "><" << message() << "><" << m_errorText << "><"
        << QString::fromUtf8(m_requestBody) << ">] ";
    writeSuffix(out);
}
