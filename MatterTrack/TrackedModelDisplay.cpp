#include "TrackedModelDisplay.h"

#include "FinishColor.h"
#include "TrackDetailTable.h"
#include "TrackTables.h"
#include "TrackedElementView.h"

#include <QColor>
#include <QVTRecordList.h>
#include <QVTTable.h>

void TrackedModelDisplay::setLucency(int state)
{
    m_lucency = state;
    m_view->clearAllTransparency();
    if (state != 2)
        return;
    const QSet<quint64> tracked = trackedEdoIds();
    QSet<quint64> untracked;
    for (quint64 id : m_view->visibleEdos())
        if (!tracked.contains(id))
            untracked.insert(id);
    m_view->setTransparency(untracked, UntrackedAlpha);
}

void TrackedModelDisplay::setProcedureColour(int state)
{
    m_procedureColour = state;
    if (m_showModel != 2)
        return;
    if (state == 2)
        colourCheckedPlans();
    else
        m_view->clearAllTempStateSet();
}

void TrackedModelDisplay::afterFilter()
{
    if (m_lucency == 2)
        setLucency(2);
    setProcedureColour(m_procedureColour);
}

void TrackedModelDisplay::refresh()
{
    m_view->clearAllTempStateSet();
    afterFilter();
}

QSet<quint64> TrackedModelDisplay::trackedEdoIds()
{
    QSet<quint64> ids;
    const QVTTable edos = TrackTables::table(QStringLiteral("matter_track_detail_edo"));
    if (edos.isNull())
        return ids;
    const int n = edos.recordCount();
    ids.reserve(n);
    for (int i = 0; i < n; ++i)
        ids.insert(edos.records(i).asUInt64(QStringLiteral("edo_id")));
    return ids;
}

QHash<quint64, quint32> TrackedModelDisplay::componentColours(const QVTRecord &plan)
{
    QHash<quint64, quint32> out;
    if (plan.isNull())
        return out;
    const QList<QVTRecord> order = TrackDetailTable::orderedProcedures(plan.asUInt64(QStringLiteral("craft_id")));
    QHash<quint64, int> place;
    for (int i = 0; i < order.size(); ++i)
        place.insert(order[i].id64(), i);
    const QString finish = QStringLiteral("real_finish_time");
    const QString procedureId = QStringLiteral("craft_procedure_id");
    for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail"))) {
        int furthest = -1;
        const QVTRecordList rows = component.detailRecords(QStringLiteral("matter_track_detail_procedure"));
        for (int i = 0; i < rows.count(); ++i) {
            const QVTRecord row = rows.records(i);
            if (row.isNull(finish))
                continue;
            const auto it = place.constFind(row.asUInt64(procedureId));
            if (it != place.constEnd() && *it > furthest)
                furthest = *it;
        }
        if (furthest < 0)
            continue;
        const QVariant colour = FinishColor::display(order[furthest].asVariant(QStringLiteral("finish_color")));
        if (colour.isValid())
            out.insert(component.id64(), colour.value<QColor>().rgb() & 0xffffffu);
    }
    return out;
}

void TrackedModelDisplay::colourCheckedPlans()
{
    const QVTTable plans = TrackTables::table(QStringLiteral("matter_track"));
    if (plans.isNull())
        return;
    const QVTRecordList checked = plans.createRecordList(QStringLiteral("is_checked = true"));
    const QString floor = QStringLiteral("floor_id");
    const QString edo = QStringLiteral("edo_id");
    for (int p = 0; p < checked.count(); ++p) {
        const QVTRecord plan = checked.records(p);
        const QHash<quint64, quint32> colours = componentColours(plan);
        for (const QVTRecord &component : plan.detailRecords(QStringLiteral("matter_track_detail"))) {
            const auto colour = colours.constFind(component.id64());
            if (colour == colours.constEnd())
                continue;
            const QVTRecordList edos = component.detailRecords(QStringLiteral("matter_track_detail_edo"));
            for (int i = 0; i < edos.count(); ++i) {
                const QVTRecord e = edos.records(i);
                m_view->setTempColour(e.asUInt64(floor), e.asUInt64(edo), *colour);
            }
        }
    }
}
