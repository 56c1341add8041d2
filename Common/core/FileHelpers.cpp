/*
 * Stateless helpers that copy and measure folders, probe locks, report the program's version, open
 * documents, wait and convert text. Failures come back as false, null or an empty string, not as
 * exceptions.
 */
#include "FileHelpers.h"

#include "FileVersion.h"

#include <KRVCommon.h>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>
#include <QUrl>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace GlobalUtils {

bool copyDirectory(const QString &source, const QString &target, bool overwrite)
{
    QDir targetDir(target);
    if (!targetDir.exists() && !QDir().mkdir(targetDir.absolutePath()))
        return false;
    const QFileInfoList entries = QDir(source).entryInfoList();
    for (const QFileInfo &entry : entries) {
        // The default listing includes these two entries; following them would recurse without
        // end.
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String(".."))
            continue;
        const QString destination = targetDir.filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyDirectory(entry.filePath(), destination, overwrite))
                return false;
            continue;
        }
        // QFile::copy refuses an existing destination, so the old file has to go first.
        if (overwrite && QFileInfo(destination).isFile())
            QFile::remove(destination);
        if (!QFile::copy(entry.filePath(), destination))
            return false;
    }
    return true;
}

qint64 folderSize(const QString &folder)
{
    qint64 total = 0;
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files))
        total += file.size();
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += folderSize(folder + QDir::separator() + sub);
    return total;
}

bool isFileLocked(const QString &path)
{
    if (!fileExists(path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    // LOCK_NB makes the probe return at once. An exclusive request fails against a shared lock as
    // well as an exclusive one, if it is held through another open file.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

QString getFileVersion(const QString &path)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString asked = QFileInfo(path).canonicalFilePath();
    // Canonical paths resolve links, so a link to the program counts as the program. A missing
    // file gives an empty path.
    if (asked.isEmpty() || asked != program)
        return QString();
    return QStringLiteral(QUILLON_FILE_VERSION);
}

void openWithDefaultApplication(const QString &path)
{
    // The desktop's handler gets the file as one address; nothing is built
    // into a command line.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void waitWithEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        // processEvents returns as soon as nothing is pending; the short sleep keeps the loop from
        // using a whole processor core. A handler that runs long can stretch the wait.
        if (clock.elapsed() < milliseconds)
            QThread::msleep(1);
    }
}

char *wideToNarrow(char *buffer, const wchar_t *text, int bufferSize, unsigned int codePage)
{
    if (!buffer || !text || bufferSize <= 0)
        return nullptr;
    // From here on a failure leaves an empty string in the buffer.
    buffer[0] = '\0';
    const QString wide = QString::fromWCharArray(text);
    QByteArray bytes;
    if (codePage == 936) {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        if (!gbk)
            return nullptr;
        bytes = gbk->fromUnicode(wide);
    } else {
        bytes = wide.toLocal8Bit();
    }
    // The terminating zero needs room too: four bytes of text need a buffer of five. Text that is
    // too long is refused, not cut.
    if (bytes.size() + 1 > bufferSize)
        return nullptr;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()) + 1);
    return buffer;
}

} // namespace GlobalUtils
