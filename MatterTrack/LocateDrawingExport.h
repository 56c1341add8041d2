#pragma once
// Locating drawings of tracking plans: the tracked components' elements
// per floor, one drawing per plan and floor with the floor's axis grid,
// then the rows of matter_track_dwg and the commit to the cloud.
#include "LocateDrawingRecords.h"

#include <IDbLocateDWG.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class Edo;
class QWidget;

namespace LocateDrawingExport {

struct TrackedItem {
    QList<Edo *> edos;
    int index = -1; // -1: no index number
};

// Per floor id, ascending, the entities of that floor in making order.
using EntityMap = std::map<quint64, Cadrel::EntityList>;

// The components of a plan with their existing elements (geometry loaded);
// the index is real_no unless null or the elements lie on several floors.
QList<TrackedItem> collectTrackedItems(quint64 planId);
// Columns (type 1025) filled, other elements as outlines; elements without
// a graphic object or geometry are left out.
EntityMap buildLocateEntities(quint64 planId);

struct Outcome {
    QList<LocateDrawingRecords::Drawing> written;
    QStringList failed; // file names (the name part when no name could be made)
};

// Step reports: the progress text; the maximum is the plan count + 2.
using Progress = std::function<void(const QString &text, bool advance)>;

// Writes the drawings of the plans into the folder, with the project's axis
// grids. A writer failure of any kind puts the file on the failed list and
// the export goes on.
Outcome writeDrawings(const QList<quint64> &planIds, const QString &folder, const Progress &progress = Progress());

// Replaces the drawing rows of the plans and commits the plan tables; the
// result of the commit (the rows stay either way).
bool recordAndCommit(const QList<quint64> &planIds, QList<LocateDrawingRecords::Drawing> &written);

// The question after the export, over the parent: true when Yes was pressed.
bool askUploadDrawings(const QList<LocateDrawingRecords::Drawing> &written, const QStringList &failed, QWidget *parent);

} // namespace LocateDrawingExport
