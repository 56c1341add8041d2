#include "ZipFile.h"

#include <MediaCommands.h>
#include <ProcessRunner.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

QString &programOverride()
{
    static QString program;
    return program;
}

// An entry that would land outside the destination folder.
bool unsafeEntry(const QString &entry)
{
    const QString path = QDir::fromNativeSeparators(entry);
    if (path.startsWith(QLatin1Char('/')) || (path.size() > 1 && path.at(1) == QLatin1Char(':')))
        return true;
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
    return m_errorText.isEmpty();
}

bool ZipFile::compress()
{
    if (!m_packPending)
        return true;
    m_packPending = false;
    return run(compressArguments(), m_workingFolder);
}

bool ZipFile::extract(const QString &folder)
{
    if (!QFileInfo(m_archivePath).isFile()) {
        m_errorText = QObject::tr("File does not exist");
        return false;
    }
    // List the entries first: none may leave the destination.
    QByteArray listing;
    if (!run({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), m_archivePath}, QString(), &listing))
        return false;
    for (const QByteArray &line : listing.split('\n')) {
        if (!line.startsWith("Path = "))
            continue;
        const QString entry = QString::fromUtf8(line.mid(7)).trimmed();
        if (unsafeEntry(entry)) {
            m_errorText = QObject::tr("Archive entry outside the target folder: %1").arg(entry);
            return false;
        }
    }
    return run(extractArguments(folder), QString());
}
