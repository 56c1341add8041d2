#pragma once
// Entry point of the table engine.
#include "EVLEngine.h"
#include "QVTModel.h"
#include "QVTRecordList.h"

#include <QString>

class QVTEngine
{
public:
    // fileBacked: the model reports unsaved changes through hasCommand.
    QVTModel createModel(bool fileBacked = true, const EVLEngine &evl = EVLEngine()) const;
    QVTRecordList createRecordList() const { return QVTRecordList::create(); }
};

// The process-wide engine; name is "" for the default engine.
QVTEngine qvtEngine(const QString &name = QString());
