#pragma once

#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

class QVTRecord;

// Queries of the schedule, segment and quantity tables of the current
// project, and the tests of the element query filter.
namespace GlobalUtils {

// Element or slice id -> segment id; several entries per key.
using EdoSegmentMap = QMultiHash<quint64, quint64>;
// Segment id (0: none) -> (full name, share as a fraction of 1).
using SegmentShareMap = QHash<quint64, QPair<QString, float>>;
// "ScheduleSegment" -> EdoSegmentMap*, "SelectedSegment" -> QList<quint64>*.
using SegmentFilterMap = QHash<QString, void *>;

// Filter text of the tasks of the current plan active in [start, end] by
// their planned (plan true) or real dates; empty for a null date.
QString scheduleWindowFilter(const QDate &start, const QDate &end, bool plan);

// A task whose display plan has plan_type 2 is left out of the queries.
bool isSkippedTask(const QVTRecord &task);

// Names of the segment's groups from the top down, a blank, its name;
// empty when there is no such segment.
QString segmentFullNameById(quint64 segmentId);
QString segmentFullName(QVTRecord segment);
// Whether the group or a group below it holds a segment with related
// elements. With skipSpecialty, groups of type "Specialty" with
// specialty_id 2 (the group, one above it, or below it) count as holding
// none.
bool segmentGroupHasRelatedSegment(const QVTRecord &group, bool skipSpecialty);

// "<element_type_id>--<code>" of every quantity that may be summed.
QStringList summableQuantityKeys();
bool isSummableQuantity(const QStringList &keys, int elementTypeId, const QString &code);

// True without a "SelectedSegment" list (or an empty one), else whether
// the segment is in it.
bool segmentIsSelected(const SegmentFilterMap *filter, quint64 segmentId);

// Whether the group or a group below it has a segment related to elements;
// mode 1 leaves out the groups of the specialty with id 2.
bool groupHasRelatedSegment(QVTRecord group, int mode);
// Whether the group lies in (or is) the specialty with id 2.
bool isUnderSpecialty2(QVTRecord group);

} // namespace GlobalUtils
