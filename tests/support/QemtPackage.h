#pragma once
// Writes a QEMT package for tests: a ZIP of the given entries (name inside
// the archive, bytes), in order. Link KRVZip.
#include "TempDir.h"

#include <KRVZip.h>

#include <QFile>
#include <QList>
#include <QPair>

namespace testsupport {

using QemtEntries = QList<QPair<QString, QByteArray>>;

inline bool writeQemtPackage(const QString &path, const QemtEntries &entries)
{
    TempDir staging;
    IKRVZipFile *zip = createZipFile(QString());
    int n = 0;
    for (const auto &e : entries)
        zip->addFile(staging.write(QString::number(n++), e.second), e.first, 0);
    QFile out(path);
    bool ok = out.open(QIODevice::WriteOnly);
    try {
        if (ok)
            zip->writeTo(&out);
    } catch (...) {
        ok = false;
    }
    zip->release();
    return ok;
}

} // namespace testsupport
