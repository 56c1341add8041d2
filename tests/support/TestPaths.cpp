#include "TestPaths.h"

#include <QDir>
#include <QCoreApplication>

namespace testsupport {

static QString envPath(const char *name, const QString &fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

QString sourceDir()
{
    return envPath("QUILLON_TEST_SOURCE_DIR", QDir::currentPath());
}

QString programDir()
{
    return envPath("QUILLON_PROGRAM_DIR", QCoreApplication::applicationDirPath());
}

QString artifactDir()
{
    const QString dir = envPath("QUILLON_TEST_BINARY_DIR", QDir::tempPath()) + "/artifacts";
    QDir().mkpath(dir);
    return dir;
}

QString artifactPath(const QString &name)
{
    return artifactDir() + "/" + name;
}

} // namespace testsupport
