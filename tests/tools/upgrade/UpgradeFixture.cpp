/*
 * Fills a temporary program folder, runs nothing itself, and polls for the file by which a started
 * program shows it ran.
 */
#include "UpgradeFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace upgradetest {

QByteArray ProgramFolder::read(const QString &relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

bool ProgramFolder::exists(const QString &relative) const
{
    // QFileInfo::exists follows links and reports a dangling one as absent, so the link itself is
    // tested too.
    return QFileInfo::exists(file(relative)) || QFileInfo(file(relative)).isSymLink();
}

void ProgramFolder::writeStandIn(const QString &name, const QString &marker) const
{
    const QString script = write(name, "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ProgramFolder::blockWithFolder(const QString &relative) const
{
    // The file inside keeps the folder from being empty.
    write(relative + "/keep", "kept");
}

bool waitForFile(const QString &path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        // Tested after the file, so a zero timeout still looks once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace upgradetest
