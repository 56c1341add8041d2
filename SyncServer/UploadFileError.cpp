/*
 * Adds the file's path to a network error and writes path, address and error code between the
 * base's prefix and suffix.
 */
#include "UploadFileError.h"

#include <QTextStream>

UploadFileError::UploadFileError(const QString &filePath, const QString &url, int networkErrorCode,
                                 const QString &sourceFile, int sourceLine)
    : UploadFileError(QStringLiteral("UploadFileError"), filePath, url, networkErrorCode, sourceFile, sourceLine)
{
}

// Takes the type name as a parameter so that a subclass can pass its own; the public constructor
// delegates here.
UploadFileError::UploadFileError(const QString &typeName, const QString &filePath, const QString &url,
                                 int networkErrorCode, const QString &sourceFile, int sourceLine)
    : NetworkError(typeName, url, networkErrorCode, sourceFile, sourceLine), m_filePath(filePath)
{
}

void UploadFileError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    out << "[<" << m_filePath << "><" << url() << "><" << networkErrorCode() << ">] ";
    writeSuffix(out);
}
