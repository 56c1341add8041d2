#include "SafePaths.h"

#include <QDir>
#include <QRegularExpression>

QString plainFileName(const QString &name)
{
    const QString base = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    // a NUL ends the name at the system: what follows it would be dropped
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QLatin1Char(':'))
        || base.contains(QChar(0)))
        return QString();
    return base;
}

QString fileInsideFolder(const QString &folder, const QString &name)
{
    const QString base = plainFileName(name);
    return base.isEmpty() ? QString() : QDir(folder).filePath(base);
}
