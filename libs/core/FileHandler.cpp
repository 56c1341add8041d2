/*
 * Lists, finds, creates and clears files and folders on top of Qt's directory classes. Paths pass
 * through fromNativeSeparators first, so native Windows paths are accepted. Clearing works from a
 * list of pending entries instead of recursion, and clearDir builds on clearFiles before removing
 * the folder itself.
 */
#include "FileHandler.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

const int kCreateAttempts = 3;

QStringList listing(const QString &folder, QDir::Filters filters)
{
    QStringList out;
    QDir dir(QDir::fromNativeSeparators(folder));
    // The empty name is refused explicitly because QDir would take it as the current directory.
    if (folder.isEmpty() || !dir.exists())
        return out;
    // Hidden entries are left out, as the filter does not ask for them, and the order is
    // unspecified.
    const QFileInfoList entries = dir.entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : entries)
        out << info.absoluteFilePath();
    return out;
}

// Entries that clearing may touch: readable and writable, hidden included.
QFileInfoList clearable(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
                                          | QDir::Readable | QDir::Writable,
                                      QDir::Name);
}

} // namespace

FileHandler::FileHandler() = default;
FileHandler::~FileHandler() = default;
FileHandler::FileHandler(const FileHandler &) = default;
FileHandler &FileHandler::operator=(const FileHandler &) = default;

QStringList FileHandler::getFileList(const QString &folder)
{
    return listing(folder, QDir::Files);
}

QStringList FileHandler::getFilePathList(const QString &folder)
{
    return getFileList(folder);
}

QStringList FileHandler::getFolderList(const QString &folder)
{
    return listing(folder, QDir::Dirs);
}

void FileHandler::getAllFilePathList(const QString &, QStringList &) {}

void FileHandler::getAllFilePathList(const QString &, const QString &, QStringList &) {}

QString FileHandler::getFileName(const QString &path)
{
    return QFileInfo(QDir::fromNativeSeparators(path)).fileName();
}

bool FileHandler::fileExist(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return false;
    const QDir dir(QDir::fromNativeSeparators(folder));
    if (folder.isEmpty() || !dir.exists())
        return false;
    // entryList compares names exactly, unlike a case-folding file system.
    return dir.entryList(QStringList(name), QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive)
        .contains(name);
}

void FileHandler::dirCreate(const QString &path)
{
    const QString p = QDir::fromNativeSeparators(path);
    // Stops as soon as the folder exists, and makes no attempt if it already does. Failure is not
    // reported.
    for (int attempt = 0; attempt < kCreateAttempts && !QDir(p).exists(); ++attempt)
        QDir().mkpath(p);
}

// Empties the folder, subfolders included, but keeps the folder itself. The result is true even if
// entries were left behind.
bool FileHandler::clearFiles(const QString &folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    if (folder.isEmpty() || !QFileInfo(root).isDir())
        return true;
    QStringList pending;
    for (const QFileInfo &info : clearable(root))
        pending << info.absoluteFilePath();
    // Entries that could not be removed are given up, and so are the
    // folders that hold them, so that the passes end.
    QSet<QString> givenUp;
    while (!pending.isEmpty()) {
        bool progress = false;
        // Walking backwards keeps removeAt from shifting entries still to be visited, and children
        // appended at the end wait for the next pass. With a.txt and sub/b.txt, pass one queues
        // b.txt and removes a.txt; pass two removes b.txt, then the now empty sub.
        for (int i = pending.size() - 1; i >= 0; --i) {
            const QString path = pending.at(i);
            const QFileInfo info(path);
            // Links are tested before folders, so a link to a folder is removed as a link and its
            // target's contents are not entered.
            if (info.isFile() || info.isSymLink()) {
                if (!QFile::remove(path))
                    givenUp.insert(path);
                pending.removeAt(i);
                progress = true;
            } else if (info.isDir()) {
                const QFileInfoList children = clearable(path);
                bool added = false;
                for (const QFileInfo &child : children) {
                    const QString c = child.absoluteFilePath();
                    // Keeps a child from being queued twice or retried after it was given up.
                    if (!pending.contains(c) && !givenUp.contains(c)) {
                        pending << c;
                        added = true;
                    }
                }
                if (added) {
                    progress = true;
                } else if (children.isEmpty() && QDir().rmdir(path)) {
                    pending.removeAt(i);
                    progress = true;
                } else if (children.isEmpty() || std::all_of(children.begin(), children.end(), [&](const QFileInfo &c) {
                               return givenUp.contains(c.absoluteFilePath());
                           })) {
                    givenUp.insert(path);
                    pending.removeAt(i);
                    progress = true;
                }
            } else {
                givenUp.insert(path);
                pending.removeAt(i);
                progress = true;
            }
        }
        // Last guard against an endless loop: a pass that changed nothing gives up all that is
        // left.
        if (!progress) {
            for (const QString &p : pending)
                givenUp.insert(p);
            pending.clear();
        }
    }
    return true;
}

bool FileHandler::clearDir(const QString &folder)
{
    const QString root = QDir::fromNativeSeparators(folder);
    if (folder.isEmpty() || !QFileInfo(root).isDir())
        return true;
    clearFiles(root);
    // rmdir removes only an empty folder, so anything clearFiles left behind makes this false.
    return QDir().rmdir(root);
}
