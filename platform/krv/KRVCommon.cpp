/*
 * Wraps Qt's file, path, date and number calls in free functions that keep no state of their own.
 * Paths go through normalized first, so callers may mix both separators. Failures come back as
 * false, an empty string, 0 or a given default rather than as error details.
 */
#include "KRVCommon.h"

#include <QVTDates.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

QString normalized(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

QString exeDir()
{
    return QCoreApplication::applicationDirPath();
}

QString exePath()
{
    return exeDir() + QLatin1Char('/');
}

bool fileExists(const QString &path)
{
    // Anything that exists and is no folder counts here, whereas copyFile insists on a regular
    // file as its source.
    QFileInfo info(normalized(path));
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool directoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(normalized(path)).isDir();
}

bool forceDirectories(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(normalized(path));
}

bool createDir(const QString &path)
{
    return !path.isEmpty() && QDir().mkdir(normalized(path));
}

bool deleteFile(const QString &path)
{
    return QFile::remove(normalized(path));
}

bool deleteTree(const QString &path)
{
    // QDir takes an empty path as the current folder, which would then be removed with all its
    // content.
    if (path.isEmpty())
        return false;
    QDir dir(normalized(path));
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}

bool copyFile(const QString &source, const QString &target, bool failIfExists)
{
    const QString src = normalized(source);
    const QString dst = normalized(target);
    if (!QFileInfo(src).isFile())
        return false;
    if (QFileInfo::exists(dst)) {
        // Canonical paths reveal the same file behind different spellings or links. This has to
        // come before the removal below, which would otherwise delete the source.
        if (QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
            return !failIfExists;
        // QFile::copy does not overwrite, so an existing target is removed first.
        if (failIfExists || !QFile::remove(dst))
            return false;
    }
    return QFile::copy(src, dst);
}

QString extractFilePath(const QString &path)
{
    const QString p = normalized(path);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

QString extractFileName(const QString &path)
{
    const QString p = normalized(path);
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString extractFileNameOnly(const QString &path)
{
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a name, not an extension: ".profile" stays whole. "a.tar.gz"
    // gives "a.tar"; extractFileExt applies the same rule and gives ".gz".
    return dot <= 0 ? name : name.left(dot);
}

QString extractFileExt(const QString &path)
{
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot);
}

QString base64Encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

double dateTimeToDouble(const QDateTime &dateTime)
{
    return dateTime.isValid() ? qvt::dateTimeToDayNumber(dateTime) : 0.0;
}

QDateTime doubleToDateTime(double value)
{
    return qvt::dayNumberToDateTime(value);
}

int dateToInt(const QDate &date)
{
    return date.isValid() ? int(qvt::dateToDayNumber(date)) : 0;
}

QDate intToDate(int value)
{
    return qvt::dayNumberToDateTime(value).date();
}

double timeToDouble(const QTime &time)
{
    // Milliseconds over those of a day: 06:00 is 21600000 / 86400000 = 0.25.
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / 86400000.0 : 0.0;
}

bool sameFloat(double a, double b, double epsilon)
{
    // The tolerance is absolute, not relative to the values; a NaN on either side gives false.
    return std::fabs(a - b) <= epsilon;
}

int strToIntDef(const QString &text, int defaultValue)
{
    bool ok = false;
    // Surrounding blanks are accepted, but an empty text, trailing letters as in "12a" or a number
    // beyond int yield the default.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}
