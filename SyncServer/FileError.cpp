/*
 * Writes a file failure to a device as a bracketed pair of path and message, between the prefix
 * and suffix inherited from SyncError.
 */
#include "FileError.h"

#include <QTextStream>

FileError::FileError(const QString &path, const QString &message, const QString &sourceFile, int sourceLine)
    : SyncError(QStringLiteral("FileError"), message, sourceFile, sourceLine), m_path(path)
{
}

void FileError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    out << "[<" << m_path << "><" << message() << ">] ";
    writeSuffix(out);
}
