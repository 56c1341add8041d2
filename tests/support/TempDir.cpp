/*
 * Resolves relative names inside a temporary directory and writes fixture files there, creating
 * parent folders first; write returns the path even when the file could not be opened.
 */
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + "/quillon-test-XXXXXX")
{
}

QString TempDir::file(const QString &relative) const
{
    return m_dir.path() + "/" + relative;
}

QString TempDir::write(const QString &relative, const QByteArray &bytes) const
{
    const QString p = file(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

} // namespace testsupport
