#pragma once

#include "ScheduleQueries.h"

#include <QVTRecordList.h>

#include <QDate>
#include <QVector>

class Edo;

// Elements of the schedule tasks and their flow segments, on the element
// manager's elements (which are never freed here).
namespace GlobalUtils {

using EdoList = QVector<Edo *>;

// Appends the elements linked to the current plan's tasks that are active
// in [start, end] (planned or real dates), their slices' (or their own)
// segments and the task-element link records. Elements of placed 3D-max
// models are left out. Nothing happens for a null date.
void collectEdosInDateRange(EdoList &edos, EdoSegmentMap &edoSegments, QVTRecordList &links,
                            const QDate &start, const QDate &end, bool plan);

// Appends the elements linked to the tasks, each with its own segment.
void collectEdosOfTasks(QVTRecordList tasks, EdoList &edos, EdoSegmentMap &edoSegments);

// The element's share per segment; the part in no segment goes under 0.
void addEdoSegmentShares(const Edo *edo, SegmentShareMap &shares);

// True without a "ScheduleSegment" map or when the map holds nothing for
// the element; else whether it lists the segment for the element.
bool edoInScheduleSegment(const SegmentFilterMap *filter, const Edo *edo, quint64 segmentId);

} // namespace GlobalUtils
