#pragma once
// A failure of the table engine, with its exception's message.
#include "SyncError.h"

class QVTError : public SyncError
{
public:
    QVTError(const QString &message, const QString &sourceFile, int sourceLine);
    void writeTo(QIODevice *device) const override;
};
