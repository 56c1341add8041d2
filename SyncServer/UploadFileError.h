/*
 * Carries the local file's path beside the address and code of the network error, so that a report
 * tells which file was concerned.
 */
#pragma once
// A file upload that failed.
#include "NetworkError.h"

class UploadFileError : public NetworkError
{
public:
    UploadFileError(const QString &filePath, const QString &url, int networkErrorCode, const QString &sourceFile,
                    int sourceLine);
    void writeTo(QIODevice *device) const override;

    QString filePath() const { return m_filePath; }

protected:
    // For subclasses that report under their own type name.
    UploadFileError(const QString &typeName, const QString &filePath, const QString &url, int networkErrorCode,
                    const QString &sourceFile, int sourceLine);

private:
    QString m_filePath;
};
