#pragma once
// A local file that cannot be read or written.
#include "SyncError.h"

class FileError : public SyncError
{
public:
    FileError(const QString &path, const QString &message, const QString &sourceFile, int sourceLine);
    void writeTo(QIODevice *device) const override;

    QString path() const { return m_path; }

private:
    QString m_path;
};
