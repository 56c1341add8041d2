/*
 * Turns one task into timed states of its elements, all at construction. buildTracks() takes the
 * dates and the display scheme from the task and the viewport's row, sorts the related elements
 * into ordered groups, spreads the groups over the task's days and files three entries in each
 * element's track. The tracks are reached through the viewport and kept by element, so the
 * destructor uses the ids in m_taskElements to withdraw just this task's entries.
 */
#include "ScheduleMovie.h"

#include "ElementStateTrack.h"
#include "ScheduleStateManager.h"

#include <Edo.h>
#include <MaterialLibrary.h>
#include <MirelProject.h>
#include <SimViewport.h>
#include <ValueHelpers.h>

#include <QDate>

#include <algorithm>
#include <map>

namespace {

constexpr double kDayMs = 86400000.0;
constexpr int kSiteElementType = 50000;
constexpr int kSiteGroup = -1;

// Keeps the first ten characters, the date part of an ISO text, so a time after it does not spoil
// the parse; an empty text gives an invalid date.
QDate isoDate(const QVTRecord &record, const char *field)
{
    return QDate::fromString(record.asString(QLatin1String(field)).left(10), Qt::ISODate);
}

struct Member
{
    EdoNode *node;
    Edo *edo;
};

} // namespace

ScheduleMovie::ScheduleMovie(SimViewport *viewer, const QVTRecord &task) : MovieBase(viewer, task)
{
    m_viewerTable = MirelProject::instance()->table(QStringLiteral("simulate_viewer"));
    if (viewer && !m_viewerTable.isNull())
        m_viewerRow = m_viewerTable.findByID64(viewer->viewerId());
    buildTracks();
}

ScheduleMovie::~ScheduleMovie()
{
    if (!m_viewer)
        return;
    for (auto it = m_taskElements.cbegin(); it != m_taskElements.cend(); ++it) {
        for (quint64 id : it.value()) {
            if (SimElementTrack *track = m_viewer->elementTrack(id))
                static_cast<ElementStateTrack *>(track)->removeTask(it.key());
        }
    }
}

void ScheduleMovie::buildTracks()
{
    if (m_viewerRow.isNull() || !m_viewer)
        return;
    const QVTRecord &task = m_record;
    const int dateType = m_viewerRow.asInteger(QStringLiteral("date_type"));
    const QDate startPlan = isoDate(task, "start_date_plan"), endPlan = isoDate(task, "end_date_plan");
    const QDate startReal = isoDate(task, "start_date_real"), endReal = isoDate(task, "end_date_real");
    int comparison = 0;
    // The planned dates still set the timing here; only the look changes, to state 4 when the real
    // end is before the planned one and to 5 when it is after. Equal ends keep the normal states.
    if (dateType == 3 && startPlan.isValid() && endPlan.isValid() && startReal.isValid() && endReal.isValid()) {
        if (endReal < endPlan)
            comparison = 4;
        else if (endReal > endPlan)
            comparison = 5;
    }

    int planType = 1;
    if (!task.dataIsNull(QStringLiteral("simulate_display_plan_id")))
        planType = task.evalExpr(QStringLiteral("~simulate_display_plan_id.plan_type")).asInteger();
    quint64 scheme = task.asUInt64(QStringLiteral("simulate_display_plan_id"));
    if (scheme == 0) {
        const QVTTable schemes = MirelProject::instance()->table(QStringLiteral("simulate_display_plan"));
        if (!schemes.isNull() && schemes.recordCount() > 0)
            scheme = schemes.records(0).id64();
    }
    ScheduleStateManager *manager = ScheduleStateManager::instance();
    const ScheduleStateManager::Styles styles = manager->stateStyles(scheme);
    const auto style = [&styles](int state) { return styles.value(state); };
    const auto look = [comparison](int state) { return comparison ? comparison : state; };

    const bool planDates = dateType == 1 || dateType == 3;
    const QDate first = planDates ? startPlan : startReal, last = planDates ? endPlan : endReal;
    if (!first.isValid() || !last.isValid())
        return;
    // The end is the start of the day after the last one, so that day counts in full: a task from
    // the 3rd to the 5th spans 3 days.
    const qint64 start = dayStartMs(first), end = dayStartMs(last.addDays(1));
    m_startMs = start;
    m_endMs = end;

    std::map<int, QVector<Member>> groups;
    // Created even when no element falls into it, so that the group count less one below is the
    // number of groups that share the task's days. Its key -1 sorts before the others, which
    // elementOrder() keeps at 0 or more.
    groups[kSiteGroup];
    const QVTRecordList rows = task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id"));
    for (const QVTRecord &row : rows) {
        const quint64 floor = row.asUInt64(QStringLiteral("floor_id"));
        EdoNode *node = m_viewer->getEdoNode(floor, row.asUInt64(QStringLiteral("edo_id")));
        Edo *edo = node ? node->getEdo() : nullptr;
        if (!edo)
            continue;
        const int type = edo->elementTypeID();
        // Elements of this type skip the display-range test that the others must pass.
        if (type == kSiteElementType) {
            groups[kSiteGroup].append({node, edo});
        } else if (m_viewer->isInDisplayRange(floor, type)) {
            groups[edo->isSite() ? kSiteGroup : manager->elementOrder(scheme, type)].append({node, edo});
        }
    }

    const int n = int(groups.size()) - 1;
    const qint64 days = (end - start) / qint64(kDayMs);
    // With 10 days and 4 groups the step is 2.5 days and the last group ends with the task. With
    // fewer days than groups each step is one whole day.
    double step = 0;
    if (n >= 1)
        step = days < n ? kDayMs : double(days) / n * kDayMs;

    const quint64 taskId = task.id64();
    const int ganttRow = task.asInteger(QStringLiteral("gantt_row"));
    const quint32 taskRgb = quint32(task.asInteger(QStringLiteral("simulation_color"))) & 0xFFFFFFu;
    // Starts at -1 so that the site group is finished when the task starts and the first ordered
    // group begins there.
    qint64 index = -1;
    for (const auto &group : groups) {
        const double during = double(start) + double(index) * step;
        const double after = double(start) + double(index + 1) * step;
        for (const Member &m : group.second) {
            const quint64 id = m.edo->id();
            m_taskElements[taskId].append(id);
            const int specialty = m.edo->specialtyId();
            // A transparency of 40 percent gives 255 - 102 = 153.
            const int specAlpha = 255 - m_viewer->specialtyTransparency(specialty) * 255 / 100;
            auto *track = static_cast<ElementStateTrack *>(m_viewer->elementTrack(id));
            if (!track) {
                track = new ElementStateTrack;
                m_viewer->insertElementTrack(id, track);
            }
            track->setNode(m.node);
            track->setOwnMaterialOnly(specialty == 20 || specialty == 50);

            const int feature = manager->dynamicFeature(scheme, m.edo->elementTypeID());
            const auto entry = [&](int stateType, int visibleFrom, int materialFrom, int modeFrom, bool clip,
                                   bool planned) {
                StateEntry e;
                e.stateType = stateType;
                e.visible = style(visibleFrom).visible;
                e.material = style(materialFrom).material;
                const int mode = style(modeFrom).colorMode;
                e.isNeedClip = clip;
                if (planned) {
                    e.consType = planType;
                    e.feature = feature;
                }
                e.taskId = taskId;
                e.ganttRow = ganttRow;
                // A track limited to its own material ignores the scheme's colour mode, the task
                // colour included.
                if (track->ownMaterialOnly() || mode == 1) {
                    e.isDefault = true;
                    e.material = nullptr;
                } else if (mode == 2) {
                    vgx::CColor colour = GlobalUtils::colorFromArgb(int(taskRgb));
                    colour.a = quint8(qBound(0, specAlpha, 255));
                    e.material = MaterialLibrary::instance()->GetColorMaterial(colour);
                }
                e.tran = specAlpha;
                // A fully opaque specialty leaves the alpha to the material; otherwise the
                // specialty's alpha is kept.
                if (specAlpha == 255 && e.material)
                    e.tran = e.material->GetDiffuse().a;
                return e;
            };
            track->fileBefore(entry(1, 1, look(1), 1, false, false));
            track->file(during, entry(look(2), look(2), look(2), look(2), true, true));
            track->file(after, entry(3, 3, look(3), look(3), false, true));
        }
        // Groups beyond the number of days share the last one: with 2 days and 3 ordered groups
        // the indexes are 0, 1 and 1, so the third does not start after the task's end.
        index = std::min(index + 1, days - 1);
    }
}
