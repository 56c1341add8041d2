#pragma once
#include "QemtAnalyser.h"

// Reads packages that are ZIP archives of flat files with a
// "manifest.json" (README.md). Unpacking refuses entry names with a
// folder part, ".", "..", encrypted entries and archives that unpack
// beyond a size limit; files are written whole or not at all.
class ZipQemtAnalyser : public IQemtAnalyser
{
public:
    std::unique_ptr<IQemtResult> unpack(const QString &packagePath, const QString &folder) override;

    // The most bytes one package may unpack to: 100 times the package's
    // size, at least 256 MiB and at most 16 GiB; settable for tests
    // (-1 for that rule).
    void setMaxUnpackedSize(qint64 bytes) { m_maxUnpacked = bytes; }
    // Why the last unpack failed.
    QString errorText() const { return m_error; }

private:
    qint64 m_maxUnpacked = -1;
    QString m_error;
};
