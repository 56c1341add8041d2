/*
 * Labels a table engine failure as "QVTError" and prints its message uncut between the shared
 * prefix and suffix.
 */
#include "QVTError.h"

#include <QTextStream>

QVTError::QVTError(const QString &message, const QString &sourceFile, int sourceLine)
    : SyncError(QStringLiteral("QVTError"), message, sourceFile, sourceLine)
{
}

void QVTError::writeTo(QIODevice *device) const
{
    QTextStream out(device);
    writePrefix(out);
    out << '[' << message() << "] ";
    writeSuffix(out);
}
