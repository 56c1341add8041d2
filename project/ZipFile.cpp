/*
 * Builds argument lists for the 7z program, runs it and turns its outcome into a bool and an error
 * text. compress() runs only while packing is pending, over the files collected beforehand.
 * extract() runs 7z twice: first to list the archive, whose entries checkEntries() must accept,
 * then to unpack it. Both go through run(), which replaces m_errorText each time.
 */
#include "ZipFile.h"

#include <MediaCommands.h>
#include <ProcessRunner.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QVector>
#include <QThread>

namespace {

// Shared by all ZipFile objects; while it is empty, program() falls back to
// GlobalUtils::sevenZipProgram().
QString &programOverride()
{
    static QString program;
    return program;
}

// An entry that would land outside the destination folder.
bool unsafeEntry(const QString &entry)
{
    const QString path = QDir::fromNativeSeparators(entry);
    // A colon in second place catches both "C:/x" and "C:x".
    if (path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':')))
        return true;
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
    return path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace

QString ZipFile::program()
{
    return programOverride().isEmpty() ? GlobalUtils::sevenZipProgram() : programOverride();
}

void ZipFile::setProgram(const QString &program)
{
    programOverride() = program;
}

void ZipFile::addFile(const QString &path)
{
    m_files.append(QDir::toNativeSeparators(path));
}

void ZipFile::addFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        addFile(path);
}

void ZipFile::addFileOnce(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (!m_files.contains(native))
        m_files.append(native);
}

void ZipFile::setWorkingFolder(const QString &folder)
{
    m_workingFolder = QDir::toNativeSeparators(folder);
}

QStringList ZipFile::compressArguments() const
{
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), m_archivePath};
    for (QString file : m_files) {
        // Dropping the first backslash makes the name relative to the working folder: "\a\b.txt"
        // becomes "a\b.txt".
        if (file.startsWith(QLatin1Char('\\')))
            file.remove(0, 1);
        arguments.append(file);
    }
    arguments << QStringLiteral("-m0=LZMA2") << QStringLiteral("-mx=1") << QStringLiteral("-mfb=273")
              << QStringLiteral("-ms=4g") << QStringLiteral("-mmt=%1").arg(qMax(1, QThread::idealThreadCount()))
              << QStringLiteral("-slp");
    return arguments;
}

QStringList ZipFile::extractArguments(const QString &folder) const
{
    // "x" keeps the entries' folder paths, "-y" answers 7z's prompts, and "-o" must be joined to
    // the folder without a space.
    return {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + QDir::toNativeSeparators(folder),
            m_archivePath};
}

bool ZipFile::run(const QStringList &arguments, const QString &workingFolder, QByteArray *output)
{
    const ProcessRunner::Result result = ProcessRunner::run(program(), arguments, workingFolder, output);
    if (!result.started) {
        m_errorText = QObject::tr("Cannot start 7z: %1").arg(result.errorOutput);
        return false;
    }
    m_errorText = result.errorOutput.trimmed();
    if (result.crashed) {
        if (m_errorText.isEmpty())
            m_errorText = QObject::tr("7z crashed");
        return false;
    }
    if (result.exitCode >= 2) {
        if (m_errorText.isEmpty())
            m_errorText = QObject::tr("7z failed with exit code %1").arg(result.exitCode);
        return false;
    }
    // Exit codes 0 and 1 get this far, and succeed only if nothing was written to the error
    // output.
    return m_errorText.isEmpty();
}

bool ZipFile::compress()
{
    // The flag starts as false, so without setPending() this reports success and runs nothing.
    if (!m_packPending)
        return true;
    m_packPending = false;
    return run(compressArguments(), m_workingFolder);
}

// A 1 MiB archive is raised from 100 to 256 MiB, 10 MiB gives 1000 MiB, and 1 GiB is cut from 100
// to 16 GiB. A limit set to 0 is kept as 0.
qint64 ZipFile::extractLimit(qint64 archiveSize) const
{
    if (m_maxExtractedSize >= 0)
        return m_maxExtractedSize;
    // packed project data rarely shrinks a hundredth; a bomb does far more
    return qMin(kMaxExtractedSize, qMax(kMinExtractLimit, archiveSize * kMaxPackRatio));
}

bool ZipFile::checkEntries(const QByteArray &listing)
{
    // "-slt" lists one block of "Key = value" lines an entry
    struct Entry {
        QString path;
        QMap<QByteArray, QByteArray> values;
    };
    QVector<Entry> entries;
    for (const QByteArray &raw : listing.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        // Splits at the first " = ", so a value containing the same characters stays whole.
        const int eq = line.indexOf(" = ");
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 3).trimmed();
        // A "Path" line opens a new entry and the lines after it belong to that entry; anything
        // before the first one is ignored.
        if (key == "Path")
            entries.append({QString::fromUtf8(value), {}});
        else if (!entries.isEmpty())
            entries.last().values.insert(key, value);
    }
    const qint64 limit = extractLimit(QFileInfo(m_archivePath).size());
    qint64 total = 0;
    for (const Entry &e : entries) {
        if (unsafeEntry(e.path)) {
            m_errorText = QObject::tr("Archive entry outside the target folder: %1").arg(e.path);
            return false;
        }
        // the type letter of the Unix mode: only files and folders
        const QByteArray attributes = e.values.value("Attributes");
        // Without a "Mode" value, the text after the first space of "Attributes" is used: "A
        // -rw-r--r--" gives "-rw-r--r--".
        const QByteArray mode = e.values.contains("Mode") ? e.values.value("Mode") : attributes.mid(attributes.indexOf(' ') + 1);
        // Only a ten-character text is read as a Unix mode, so plain attribute letters such as "A"
        // aren't mistaken for a type.
        const bool typed = !mode.isEmpty() && mode.size() == 10;
        if ((typed && mode.at(0) != '-' && mode.at(0) != 'd') || !e.values.value("Symbolic Link").isEmpty()
            || !e.values.value("Hard Link").isEmpty()) {
            m_errorText = QObject::tr("Archive entry is a link or device: %1").arg(e.path);
            return false;
        }
    }
    for (const Entry &e : entries) {
        const QByteArray attributes = e.values.value("Attributes");
        // Folders are left out of the total and need no size.
        if (e.values.value("Folder") == "+" || attributes.startsWith('D') || e.values.value("Mode").startsWith('d'))
            continue;
        bool known = false;
        const qint64 size = e.values.value("Size").toLongLong(&known);
        // A missing or unreadable size would make the total meaningless, so it ends the check.
        if (!known || size < 0) {
            m_errorText = QObject::tr("Archive entry of unknown size: %1").arg(e.path);
            return false;
        }
        total += size;
        if (total > limit) {
            m_errorText = QObject::tr("Archive unpacks to more than %1 bytes").arg(limit);
            return false;
        }
    }
    return true;
}

bool ZipFile::extract(const QString &folder)
{
    if (!QFileInfo(m_archivePath).isFile()) {
        m_errorText = QObject::tr("File does not exist");
        return false;
    }
    // List the entries first: none may leave the destination, be a link
    // or make the whole unpack beyond its limit.
    QByteArray listing;
    // The listing itself must succeed, since an incomplete one could hide entries from the check.
    if (!run({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), m_archivePath}, QString(), &listing))
        return false;
    if (!checkEntries(listing))
        return false;
    return run(extractArguments(folder), QString());
}
