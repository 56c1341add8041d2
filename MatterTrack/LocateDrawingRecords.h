#pragma once
// What becomes of written locating drawings: the question after the
// export and the rows of matter_track_dwg that replace a plan's drawings.
#include <QList>
#include <QString>
#include <QStringList>

namespace LocateDrawingRecords {

struct Drawing {
    quint64 planId = 0;
    quint64 floorId = 0;
    QString fileName; // given when recorded
    QString path;     // absolute
};

// The question after an export. ask: Yes/No asked (only when nothing
// failed and something was written); otherwise an information with OK.
QString uploadQuestion(const QList<Drawing> &written, const QStringList &failed, bool *ask);

// Replaces the drawing rows of every chosen plan (also of plans that wrote
// nothing) by one row per written drawing, each with a fresh file name.
void record(const QList<quint64> &planIds, QList<Drawing> &written);

// The tables committed after recording, in order.
QStringList committedTables();

} // namespace LocateDrawingRecords
