/*
 * Maps picture names to files in the project's picture folder and copies a chosen picture there.
 * copyName() derives a name from the row id, resolve() turns a plain name into a path, and
 * copyIn() uses resolve() before it touches the disk.
 */
#include "FeaturePictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FeaturePictureFiles {

QString folder(const QString &projectAppDir)
{
    // An empty project directory stays empty, giving a path relative to the working directory.
    QString base = projectAppDir;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("feature_animation/");
}

QString copyName(quint64 rowId, const QString &sourceFile)
{
    // Just the part after the last dot counts: "a.tar.gz" for row 7 becomes "7.gz".
    const QString suffix = QFileInfo(sourceFile).suffix();
    return suffix.isEmpty() ? QString::number(rowId) : QString::number(rowId) + QLatin1Char('.') + suffix;
}

QString resolve(const QString &projectAppDir, const QString &picName)
{
    // Names with a path part are refused, so a result lies directly in the folder. Callers must
    // check for an empty result.
    if (picName.isEmpty() || picName == QLatin1String(".") || picName == QLatin1String("..")
        || picName.contains(QLatin1Char('/')) || picName.contains(QLatin1Char('\\'))
        || QFileInfo(picName).fileName() != picName)
        return QString();
    return folder(projectAppDir) + picName;
}

bool copyIn(const QString &projectAppDir, const QString &sourceFile, const QString &name, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString target = resolve(projectAppDir, name);
    if (target.isEmpty())
        return fail(QStringLiteral("图片名称无效：%1").arg(name));
    const QFileInfo source(sourceFile);
    if (!source.exists())
        return fail(QStringLiteral("图片文件不存在!"));
    if (!QDir().mkpath(folder(projectAppDir)))
        return fail(QStringLiteral("无法创建文件夹：%1").arg(folder(projectAppDir)));
    const QFileInfo targetInfo(target);
    // Canonical paths see through links and differing spellings. Without this check, re-accepting
    // the stored picture would rewrite the file from itself.
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == source.canonicalFilePath())
        return true; // the project's copy already
    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取图片文件：%1").arg(sourceFile));
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed copy
    // keeps an earlier picture of that name.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入图片文件：%1").arg(target));
    const QByteArray bytes = in.readAll();
    // readAll() can return partial data on a read error, so the error is checked before anything
    // is committed.
    if (in.error() != QFileDevice::NoError || out.write(bytes) != bytes.size() || !out.commit())
        return fail(QStringLiteral("图片复制失败：%1").arg(target));
    return true;
}

} // namespace FeaturePictureFiles
