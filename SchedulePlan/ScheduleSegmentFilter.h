#pragma once
// The elements of the current plan's tasks active in a date window, with
// the flow segment of each element or slice, for the element-quantity
// panel; tells whether the relation rows behind them changed since the
// last collection, so the panel recomputes only then.
#include <EdoQueries.h>

#include <QDate>
#include <QHash>
#include <QVTRecordList.h>
#include <QVector>

class Edo;

class ScheduleSegmentFilter
{
public:
    ScheduleSegmentFilter();

    void setDateRange(const QDate &start, const QDate &end);
    // Collects by planned dates (non-zero) or real dates (0).
    const QVector<Edo *> &elements(int dateKind);
    // Holds "ScheduleSegment" -> the element-to-segment table, which every
    // collection refills in place.
    GlobalUtils::SegmentFilterMap &filters();

    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    const QVTRecordList &relationRows() const { return m_rows; }
    const GlobalUtils::EdoSegmentMap &edoSegments() const { return m_edoSegments; }

private:
    bool m_changed = true;
    QVTRecordList m_rows;
    GlobalUtils::SegmentFilterMap m_filters;
    GlobalUtils::EdoSegmentMap m_edoSegments;
    QVector<Edo *> m_edos;
    QDate m_start, m_end;
};
