/*
 * Extends a network failure with the service's code, its error text and the request that caused
 * it. The constructor sets them once, and afterwards they can only be read or written to the log.
 */
#pragma once
// A request that the service refused or answered with an error.
#include "NetworkError.h"

class ServiceCallError : public NetworkError
{
public:
    ServiceCallError(int serviceCode, const QString &errorText, const QString &url, const QByteArray &requestBody,
                     const QString &message, const QString &sourceFile, int sourceLine);
    void writeTo(QIODevice *device) const override;

    int serviceCode() const { return m_serviceCode; }
    QString errorText() const { return m_errorText; }
    QByteArray requestBody() const { return m_requestBody; }

private:
    int m_serviceCode = 0;
    QString m_errorText;
    QByteArray m_requestBody;
};
