/*
 * Writes the error as one entry: the base's prefix, the message in square brackets, then the
 * base's suffix.
 */
#include "SystemError.h"

#include <QTextStream>

SystemError::SystemError(const QString &message, const QString &sourceFile, int sourceLine)
    : SyncError(QStringLiteral("SystemError"), message, sourceFile, sourceLine)
{
}

void SystemError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    out << '[' << message() << "] ";
    writeSuffix(out);
}
