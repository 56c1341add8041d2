#pragma once
// A local failure of the synchronisation.
#include "SyncError.h"

class SystemError : public SyncError
{
public:
    SystemError(const QString &message, const QString &sourceFile, int sourceLine);
    void writeTo(QIODevice *device) const override;
};
