/*
 * Checks names by pattern and paths by location before they are used locally. The path check
 * resolves both sides through the file system first, so it works for targets that do not exist
 * yet.
 */
#include "CloudNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace CloudNames {

bool isPlainId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(text).hasMatch();
}

bool isPlainExtension(const QString &text)
{
    // ".json" passes; "json" and ".tar.gz" do not.
    static const QRegularExpression pattern(QStringLiteral("^\\.[A-Za-z0-9]{1,8}$"));
    return pattern.match(text).hasMatch();
}

namespace {

// The canonical form of the path's deepest existing ancestor, with the
// rest appended as given (after cleaning).
QString resolved(const QString &path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QString head = clean;
    while (!head.isEmpty()) {
        // canonicalFilePath() is empty for a missing path, so the walk moves up one part at a
        // time. If "/data" links to "/mnt/d" and "/data/new/a.txt" is missing, the result is
        // "/mnt/d/new/a.txt".
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const int slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest.prepend(head.mid(slash));
        head.truncate(slash);
    }
    return clean;
}

} // namespace

bool isInsideFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString root = resolved(folder);
    const QString target = resolved(path);
    // The added slash keeps "/data/ab" out of "/data/a"; the folder itself does not count as
    // inside.
    return target.startsWith(root + QLatin1Char('/'));
}

} // namespace CloudNames
