/*
 * Builds names and keys for exported label pictures and writes the pictures as PNG files.
 * Writer::save passes a base name through fileBase and freePath, so existing files are not
 * overwritten, and notes each path as written or failed for summary.
 */
#include "QrLabelFiles.h"

#include <KRVCommon.h>
#include <QCoreApplication>
#include <QRegularExpression>

namespace QrLabelFiles {

QString fileBase(const QString &name)
{
    // Compiled once and reused; "A/B:1" becomes "AB1".
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString s = name;
    return s.remove(bad);
}

QString freePath(const QString &folder, const QString &base)
{
    QString path = folder + QLatin1Char('/') + base + QStringLiteral(".png");
    // If a.png and a_1.png exist, n reaches 2 and a_2.png is returned.
    for (int n = 1; fileExists(path); ++n)
        path = folder + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".png");
    return path;
}

QString trackingKey(quint64 planId, quint64 detailId)
{
    return QString::number(planId) + QLatin1Char(';') + QString::number(detailId);
}

QString elementKey(const QString &key, quint64 edoId, const QString &pxmKey)
{
    // Key "12;34", element 5 and pxm key "K" give "12;34;5,K".
    return key + QLatin1Char(';') + QString::number(edoId) + QLatin1Char(',') + pxmKey;
}

bool Writer::save(const QImage &image, const QString &base)
{
    const QString path = freePath(m_folder, fileBase(base));
    // A null image counts as failed without an attempt to write it.
    if (image.isNull() || !image.save(path, "PNG")) {
        m_failed.append(path);
        return false;
    }
    m_written.append(path);
    return true;
}

QString Writer::summary() const
{
    if (m_failed.isEmpty())
        return QCoreApplication::translate("QueryTrackDetailDataMgr", "导出成功!");
    return QCoreApplication::translate("QueryTrackDetailDataMgr", "以下文件未能写入:") + QLatin1Char('\n') +
           m_failed.join(QLatin1Char('\n'));
}

} // namespace QrLabelFiles
