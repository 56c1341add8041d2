/*
 * Packs one folder into a fresh archive, either by running 7z or by streaming a ZIP writer into a
 * file, and reports failures of both ways as KRVException.
 */
#include "DirectoryZip.h"

#include "ProcessRunner.h"

#include <KRVException.h>
#include <KRVZip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace GlobalUtils {

void zipDirectory(const QString &folder, const QString &archivePath, bool useSevenZip)
{
    // An old archive goes first, because the 7z command "a" would add to it and keep its former
    // entries.
    if (QFile::exists(archivePath))
        QFile::remove(archivePath);
    if (!QFileInfo(folder).isDir())
        return;
    if (useSevenZip) {
        const QString program = ProcessRunner::locate({QStringLiteral("7z"), QStringLiteral("7za")});
        const QStringList arguments{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-y"),
                                    QStringLiteral("--"), QFileInfo(archivePath).absoluteFilePath(),
                                    QStringLiteral(".")};
        // The archive path is absolute and the content is given as ".", so the entries are named
        // relative to the folder.
        const ProcessRunner::Result result = ProcessRunner::run(program, arguments, folder);
        if (!result.ok())
            throw KRVException(QStringLiteral("zip file error!error code:%1").arg(result.exitCode));
        return;
    }
    QFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly))
        throw KRVException(QStringLiteral("zip file error!%1").arg(out.errorString()));
    IKRVZipFile *zip = createZipFile(QFileInfo(archivePath).fileName());
    try {
        zip->addFolder(folder, true, QString(), QString(), 0);
        zip->writeTo(&out);
    } catch (const std::exception &e) {
        // The writer is released and the file closed before the removal, so no half-written
        // archive stays behind.
        zip->release();
        out.close();
        QFile::remove(archivePath);
        throw KRVException(QStringLiteral("zip file error!%1").arg(QString::fromUtf8(e.what())));
    }
    zip->release();
    out.close();
}

} // namespace GlobalUtils
