#include "SafePaths.h"

#include <QDir>
#include <QRegularExpression>

QString plainFileName(const QString &name)
{
    const QString base = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1).trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QLatin1Char(':')))
        return QString();
    return base;
}

QString fileInsideFolder(const QString &folder, const QString &name)
{
    const QString base = plainFileName(name);
    return base.isEmpty() ? QString() : QDir(folder).filePath(base);
}
