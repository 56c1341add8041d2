/*
 * Gives tests their folders, taken from environment variables or else from paths compiled in as
 * macros.
 */
#include "TestPaths.h"

#include <QDir>
#include <QCoreApplication>

namespace testsupport {

static QString envPath(const char *name, const QString &fallback)
{
    // A variable set to an empty value counts as unset.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

QString sourceDir()
{
    return envPath("QUILLON_TEST_SOURCE_DIR", QStringLiteral(QUILLON_SOURCE_DIR_DEFAULT));
}

QString programDir()
{
    return envPath("QUILLON_PROGRAM_DIR", QStringLiteral(QUILLON_PROGRAM_DIR_DEFAULT));
}

QString artifactDir()
{
    const QString dir = envPath("QUILLON_TEST_BINARY_DIR", QStringLiteral(QUILLON_BINARY_DIR_DEFAULT)) + "/artifacts";
    // mkpath succeeds when the folder already exists, so repeated calls are fine.
    QDir().mkpath(dir);
    return dir;
}

QString artifactPath(const QString &name)
{
    return artifactDir() + "/" + name;
}

} // namespace testsupport
