#pragma once
// Files of exported QR labels: names, free paths, keys and checked saving.
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace QrLabelFiles {

// The name base without \ / : * ? " < > |.
QString fileBase(const QString &name);
// folder/base.png, or folder/base_n.png with the first n from 1 that is free.
QString freePath(const QString &folder, const QString &base);
// The tracking key of a detail: "<plan id>;<detail id>".
QString trackingKey(quint64 planId, quint64 detailId);
// The key of the label of one element of a "Single" detail: the tracking
// key followed by that element's own ";edo,pxm" pair.
QString elementKey(const QString &trackingKey, quint64 edoId, const QString &pxmKey);

// Saves labels one by one under free paths in the folder; the paths that
// could not be written are collected.
class Writer
{
public:
    explicit Writer(const QString &folder) : m_folder(folder) {}
    // Saves the image under base; false when the file could not be written.
    bool save(const QImage &image, const QString &base);
    const QStringList &written() const { return m_written; }
    const QStringList &failed() const { return m_failed; }
    // "导出成功!" when every label was written, else the failed files.
    QString summary() const;

private:
    QString m_folder;
    QStringList m_written, m_failed;
};

} // namespace QrLabelFiles
