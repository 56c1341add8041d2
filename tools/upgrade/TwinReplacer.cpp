#include "TwinReplacer.h"

#include "UpgradeWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kSuffix = QStringLiteral(".upgrade");

QFileInfoList listFolder(const QString &path)
{
    // No Hidden/System: those entries are not part of the walk. No symbolic
    // links, so the walk cannot leave the program folder or loop.
    return QDir(path).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                    QDir::Name | QDir::IgnoreCase);
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TwinReplacer::TwinReplacer(const QString &programDir, Wait wait)
    : m_root(QDir(programDir).absolutePath())
    , m_wait(wait ? std::move(wait) : Wait(&upgradeWait))
{
}

bool TwinReplacer::isTwinName(const QString &fileName)
{
    return fileName.size() > kSuffix.size() && fileName.endsWith(kSuffix, Qt::CaseSensitive);
}

void TwinReplacer::run()
{
    m_failures.clear();
    m_replaced.clear();

    QSet<QString> visited{QFileInfo(m_root).canonicalFilePath()};
    QFileInfoList work = listFolder(m_root);
    for (int i = 0; i < work.size(); ++i) {
        const QFileInfo entry = work.at(i);
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const QString canonical = entry.canonicalFilePath();
            if (canonical.isEmpty() || visited.contains(canonical))
                continue;
            visited.insert(canonical);
            work.append(listFolder(entry.absoluteFilePath()));
        } else if (entry.isFile() && isTwinName(entry.fileName())) {
            replace(entry.absolutePath(), entry.fileName());
        }
    }
}

void TwinReplacer::replace(const QString &folder, const QString &twinName)
{
    const QString baseName = twinName.left(twinName.size() - kSuffix.size());
    const QString twin = folder + QLatin1Char('/') + twinName;
    const QString target = folder + QLatin1Char('/') + baseName;

    // An entry listed earlier may be gone by now.
    if (!isRegularFile(twin))
        return;

    for (int attempt = 1;; ++attempt) {
        if (moveOver(twin, target)) {
            m_replaced.append(QDir(m_root).relativeFilePath(target));
            return;
        }
        if (attempt >= kAttemptLimit) {
            m_failures.append(baseName);
            return;
        }
        m_wait(kRetryWaitMs);
    }
}

bool TwinReplacer::moveOver(const QString &from, const QString &to) const
{
    // rename() swaps the target for the twin in one step: an interrupted run
    // leaves either the old file or the new one, never neither. It replaces a
    // symbolic link at the target itself instead of following it.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
