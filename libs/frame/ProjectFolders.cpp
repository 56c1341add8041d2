/*
 * Checks a project name by its text alone and a path by asking the file system; both answer false
 * when a condition cannot be confirmed.
 */
#include "ProjectFolders.h"

#include <QDir>
#include <QFileInfo>

namespace ProjectFolders {

bool isPlainName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool liesInsideWorkspace(const QString &path, const QString &workspace)
{
    if (workspace.isEmpty() || QDir::isRelativePath(workspace))
        return false;
    // canonicalFilePath() is empty for a missing folder, which refuses such a workspace.
    const QString root = QFileInfo(workspace).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo target(path);
    // An existing target is judged by where it really is; a missing one by
    // its existing parent.
    QString resolved = target.canonicalFilePath();
    if (resolved.isEmpty()) {
        const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return false;
        resolved = parent + QLatin1Char('/') + target.fileName();
    }
    if (target.isSymLink())
        return false;
    // The added slash keeps siblings out: with root "/w/a", "/w/ab" fails and "/w/a/b" passes. The
    // root itself fails too.
    return resolved.startsWith(root + QLatin1Char('/')) && resolved.size() > root.size() + 1;
}

} // namespace ProjectFolders
