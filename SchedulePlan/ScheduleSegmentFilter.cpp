/*
 * Collects the elements active in the date window and compares the relation rows behind them with
 * those of the last noted change. A new date range takes effect at the next elements() call, which
 * refills the list and the segment table in place.
 */
#include "ScheduleSegmentFilter.h"

#include <QVTRecord.h>

#include <QSet>

ScheduleSegmentFilter::ScheduleSegmentFilter() : m_rows(QVTRecordList::create()) {}

void ScheduleSegmentFilter::setDateRange(const QDate &start, const QDate &end)
{
    m_start = start;
    m_end = end;
}

const QVector<Edo *> &ScheduleSegmentFilter::elements(int dateKind)
{
    m_edos.clear();
    m_edoSegments.clear();
    QVTRecordList rows = QVTRecordList::create();
    GlobalUtils::collectEdosInDateRange(m_edos, m_edoSegments, rows, m_start, m_end, dateKind != 0);

    if (rows.count() != m_rows.count()) {
        m_changed = true;
    } else {
        // The same rows in another order are no change.
        QSet<QVTRecord> stored;
        stored.reserve(m_rows.count());
        for (const QVTRecord &row : m_rows)
            stored.insert(row);
        for (const QVTRecord &row : rows) {
            if (!stored.contains(row)) {
                m_changed = true;
                break;
            }
        }
    }
    // The flag is raised here but lowered only through setChanged, so a change the caller has not
    // yet acknowledged survives later collections with equal rows.
    if (m_changed)
        m_rows = rows;
    return m_edos;
}

GlobalUtils::SegmentFilterMap &ScheduleSegmentFilter::filters()
{
    const QString key = QStringLiteral("ScheduleSegment");
    // The map stores the address of the member table, so one insertion serves every later
    // collection, as long as this object stays where it is.
    if (!m_filters.contains(key))
        m_filters.insert(key, &m_edoSegments);
    return m_filters;
}
