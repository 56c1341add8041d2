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

// Turns on the page thread (named "qvt pages"): the large blocks that a
// growing table's records fill are then mapped, their pages present, ahead
// of their use by a thread of the engine's own, which blocks every signal
// and is started again in a child of fork. It is a process-wide effect,
// so the engine never starts it by itself: a program calls this once at
// start-up, ideally before its own threads; libraries and tests leave it
// off unless they test it. Calling again changes nothing. False when no
// thread could be started: blocks are then mapped when they are needed, as
// they are without the thread.
bool qvtStartPageThread();
