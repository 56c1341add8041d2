/*
 * Turns the records of each kind's table into image markers in the scene and keeps both in step.
 * rebuild() chooses a reader for the kind; the reader finds or makes a group per record and a
 * marker per point, and groups whose record is no longer read are deleted. Groups are keyed by
 * kind and record id, markers by kind and point id, so records of one kind that name the same
 * point share one marker. A marker shows only while its kind is switched on and its floor is
 * visible. setScene() has to come before rebuild().
 */
#include "RecordMarkers.h"

#include "ComponentWidgetBase.h"
#include "ImageMarkerNode.h"
#include "IntegrationTables.h"
#include "MarkerGroup.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <vgx/CGroupNode.h>

namespace {
const QString kQuality = QStringLiteral("质量管理");
const QString kSafety = QStringLiteral("安全管理");

// {"x":X,"y":Y,"z":Z} -> X, Y, Z; false unless three parts.
bool readPosition(QString entry, float &x, float &y, float &z)
{
    // Works on its own copy of the entry: {"x":1.5,"y":2,"z":-3} becomes 1.5,2,-3 and splits into
    // three parts. A part that is no number reads as 0 and doesn't make the call fail; only the
    // number of parts does.
    for (const char *cut : {"{", "}", "\"x\":", "\"y\":", "\"z\":"})
        entry.remove(QLatin1String(cut));
    const QStringList parts = entry.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    x = parts[0].toFloat();
    y = parts[1].toFloat();
    z = parts[2].toFloat();
    return true;
}

// Guarded pointers, because changing one panel's selection may delete another: pick() walks this
// list and finds such a panel null.
QList<QPointer<ComponentWidgetBase>> livePanels()
{
    QList<QPointer<ComponentWidgetBase>> panels;
    for (QWidget *w : qAsConst(ComponentWidgetBase::s_mapWidgets))
        if (auto *p = qobject_cast<ComponentWidgetBase *>(w))
            panels << p;
    return panels;
}
} // namespace

RecordMarkers::~RecordMarkers()
{
    // Everything goes at once: the markers leave the scene and every group
    // is deleted (no group is left to let go of a shared point, which made
    // one group at a time quadratic in the records).
    if (m_root)
        for (const auto &kind : qAsConst(m_markers))
            for (ImageMarkerNode *m : kind)
                m_root->RemoveChild(m);
    // The groups hold the address of m_states, so they are deleted here in the body, before the
    // members go.
    for (const auto &kind : qAsConst(m_groups))
        qDeleteAll(kind);
}

const QList<RecordMarkers::Kind> &RecordMarkers::kinds()
{
    // Built once and never changed, so rebuild() can keep a pointer to an entry.
    static const QList<Kind> all{
        {kQuality, QStringLiteral("quality_safety"), QString()},
        {kSafety, QStringLiteral("quality_safety"), QString()},
        {QStringLiteral("节点模型"), QStringLiteral("virtual_node_model_integration"), QStringLiteral("position")},
        {QStringLiteral("项目资料"), QStringLiteral("virtual_project_file"), QStringLiteral("position")},
        {QStringLiteral("变更表单"), QStringLiteral("virtual_zyv_integrate"), QStringLiteral("position")},
        {QStringLiteral("交底管理"), QStringLiteral("virtual_disclosure_integration"), QStringLiteral("position")},
        {QStringLiteral("方案管理"), QStringLiteral("virtual_scheme_integration"), QStringLiteral("position")},
        {QStringLiteral("批注管理"), QStringLiteral("virtual_zyv_integration_mark"), QStringLiteral("position")},
        {QStringLiteral("图纸问题"), QStringLiteral("blueprint_problem"), QStringLiteral("model_position")},
    };
    return all;
}

bool RecordMarkers::usesModelPoints(const QString &kind)
{
    return kind == kQuality || kind == kSafety;
}

bool RecordMarkers::toggleButtonFlag(QToolButton *button)
{
    if (!button)
        return false;
    // A button without the property reads as 0, so its first call switches it on and returns true,
    // the second switches it off.
    const bool on = button->property("flag").toInt() == 0;
    button->setProperty("flag", on ? 1 : 0);
    button->setStyleSheet(on ? QStringLiteral("background-color: rgba(30, 145, 255, 255);border-radius:4px;"
                                              "color: rgb(255, 255, 255);")
                             : QStringLiteral("background-color: rgba(0, 0, 0, 100);border-radius:4px;"
                                              "color: rgb(255, 255, 255);"));
    return on;
}

void RecordMarkers::setScene(vgx::CGroupNode *root, std::function<void()> redraw)
{
    m_root = root;
    m_redraw = std::move(redraw);
}

void RecordMarkers::redraw()
{
    if (m_redraw)
        m_redraw();
}

MarkerGroup *RecordMarkers::groupOf(const QString &kind, quint64 recordId)
{
    // operator[] puts in a null entry for a new record, and the reference lets the new group be
    // stored right there.
    MarkerGroup *&g = m_groups[kind][recordId];
    if (!g) {
        g = new MarkerGroup(kind, recordId);
        g->shareStates(&m_states);
    }
    return g;
}

ImageMarkerNode *RecordMarkers::placeMarker(MarkerGroup *group, quint64 pointId, quint64 floorId, float x, float y,
                                            float z)
{
    // An existing marker only moves and keeps the group that made it. If records 7 and 9 both name
    // point 42 and 7 is read first, the marker's group() is that of record 7, while fileMarker()
    // files it under both. rebuild() has checked m_root before any reader gets here.
    ImageMarkerNode *&m = m_markers[group->name()][pointId];
    if (m) {
        m->SetAnchor({x, y, z});
    } else {
        m = new ImageMarkerNode(group, {x, y, z}, pointId, floorId, 1.0);
        m_root->AddChild(m);
    }
    return m;
}

void RecordMarkers::fileMarker(MarkerGroup *group, ImageMarkerNode *marker, quint64 floorId, bool on)
{
    group->insert(marker->markerId(), marker);
    marker->SetVisible(on && m_floors.contains(floorId));
}

void RecordMarkers::rebuild(const QString &kindTitle, bool on)
{
    if (!m_root)
        return;
    const Kind *kind = nullptr;
    for (const Kind &k : kinds())
        if (k.title == kindTitle)
            kind = &k;
    if (!kind)
        return;
    // Remembered for setVisibleFloors(), which has to know later whether the kind is on.
    m_shown[kindTitle] = on;
    // Everything is hidden first and the reader shows again what it still finds, so a marker whose
    // point or record is gone can't stay visible.
    for (ImageMarkerNode *m : qAsConst(m_markers[kindTitle]))
        m->SetVisible(false);
    QSet<quint64> seen;
    if (usesModelPoints(kindTitle))
        readModelPointRecords(*kind, on, seen);
    else
        readPositionRecords(*kind, on, seen);
    // A copy, because deleteGroup() takes entries out of m_groups while this loop runs.
    const QMap<quint64, MarkerGroup *> groups = m_groups.value(kindTitle);
    for (auto it = groups.begin(); it != groups.end(); ++it)
        if (!seen.contains(it.key())) {
            deleteGroup(kindTitle, it.value());
            redraw();
        }
}

void RecordMarkers::readPositionRecords(const Kind &kind, bool on, QSet<quint64> &seen)
{
    // With a null table no id gets into seen, and rebuild() then deletes all groups of the kind.
    const QVTTable table = integrationTable(kind.table);
    for (int r = 0; !table.isNull() && r < table.recordCount(); ++r) {
        const QVTRecord record = table.records(r);
        MarkerGroup *group = groupOf(kind.title, record.id64());
        seen << record.id64();
        const QString positions = record.asString(kind.positionField);
        QSet<quint64> current;
        if (!positions.isEmpty()) {
            const QStringList pos = positions.split(QLatin1Char(';'));
            const QStringList edo = record.asString(QStringLiteral("edo_id")).split(QLatin1Char(';'));
            const QStringList floor = record.asString(QStringLiteral("floor_id")).split(QLatin1Char(';'));
            // Entry i of the three lists describes one point, so 3 positions with 2 point ids
            // can't be paired and the record is skipped. Its id is already in seen, so its group
            // stays, with the markers it had.
            if (pos.size() != edo.size() || pos.size() != floor.size())
                continue;
            for (int i = 0; i < pos.size(); ++i) {
                const quint64 pointId = edo[i].trimmed().toULongLong();
                const quint64 floorId = floor[i].trimmed().toULongLong();
                // Noted before the position is read: a point with an unreadable position keeps its
                // place in the group but isn't shown for this record.
                current << pointId;
                float x, y, z;
                if (!readPosition(pos[i], x, y, z))
                    continue;
                fileMarker(group, placeMarker(group, pointId, floorId, x, y, z), floorId, on);
            }
        }
        // An empty position field arrives here with an empty set, so the group keeps no point.
        group->prune(current);
        redraw();
    }
}

void RecordMarkers::readModelPointRecords(const Kind &kind, bool on, QSet<quint64> &seen)
{
    const QVTTable table = integrationTable(kind.table);
    const QVTTable points = integrationTable(QStringLiteral("model_point"));
    if (table.isNull())
        return;
    // Both kinds live in one table and are told apart by type: 0 for quality, 1 for safety.
    const QVTRecordList records =
        table.createRecordList(kind.title == kQuality ? QStringLiteral("type=0") : QStringLiteral("type=1"));
    for (int r = 0; r < records.count(); ++r) {
        const QVTRecord record = records.records(r);
        MarkerGroup *group = groupOf(kind.title, record.id64());
        seen << record.id64();
        QSet<quint64> current;
        const QString ids = record.asString(QStringLiteral("model_points"));
        // Splitting an empty string gives one empty part, which would be read as point id 0; hence
        // the empty list.
        for (const QString &part : ids.isEmpty() ? QStringList() : ids.split(QLatin1Char(','))) {
            const quint64 pointId = part.trimmed().toULongLong();
            // As with positions, a point without a row in model_point still counts as named by the
            // record.
            current << pointId;
            const QVTRecord point = points.isNull() ? QVTRecord() : points.findByID64(pointId);
            if (point.isNull())
                continue;
            const quint64 floorId = point.asUInt64(QStringLiteral("floor_id"));
            ImageMarkerNode *m = placeMarker(group, pointId, floorId, float(point.asFloat(QStringLiteral("point_x"))),
                                             float(point.asFloat(QStringLiteral("point_y"))),
                                             float(point.asFloat(QStringLiteral("point_z"))));
            fileMarker(group, m, floorId, on);
        }
        group->prune(current);
        redraw();
    }
}

void RecordMarkers::deleteGroup(const QString &kind, MarkerGroup *group)
{
    QMap<quint64, ImageMarkerNode *> &markers = m_markers[kind];
    QMap<quint64, MarkerGroup *> &groups = m_groups[kind];
    for (auto it = markers.begin(); it != markers.end();) {
        ImageMarkerNode *m = it.value();
        // Only markers made by this group go. Those it merely shares point to another group and
        // stay.
        if (m->group() != group) {
            ++it;
            continue;
        }
        // Other records naming the point let go of it as well; their next
        // rebuild makes a marker of their own.
        for (MarkerGroup *other : qAsConst(groups))
            if (other != group && other->markers().value(it.key()) == m) {
                // prune() takes the ids to keep, so letting go of point 42 in a group with 42 and
                // 43 means passing {43}.
                QSet<quint64> keep;
                for (quint64 id : other->markers().keys())
                    if (id != it.key())
                        keep << id;
                other->prune(keep);
            }
        // erase() gives the next entry, so the loop has no step of its own. The scene may hold the
        // last reference to the marker, so RemoveChild() comes after every other use of it.
        it = markers.erase(it);
        if (m_root)
            m_root->RemoveChild(m);
    }
    // The group is deleted last: until then its markers point at it, and its record id is needed
    // for the key.
    groups.remove(group->recordId());
    delete group;
}

void RecordMarkers::setVisibleFloors(const QSet<quint64> &floors)
{
    if (floors == m_floors)
        return;
    m_floors = floors;
    for (auto kind = m_markers.begin(); kind != m_markers.end(); ++kind) {
        if (!m_shown.contains(kind.key()))
            continue;
        // A kind that is switched off stays hidden whichever floors are chosen.
        const bool on = m_shown.value(kind.key());
        for (ImageMarkerNode *m : qAsConst(kind.value()))
            m->SetVisible(on && m_floors.contains(m->floorId()));
    }
    redraw();
}

void RecordMarkers::clearHighlights()
{
    // Doesn't redraw; highlightRecord() and pick() do so once they have cleared.
    for (const QMap<quint64, MarkerGroup *> &groups : qAsConst(m_groups))
        for (MarkerGroup *g : groups)
            g->setSelected(false);
}

void RecordMarkers::highlightRecord(const QString &kind, quint64 recordId)
{
    // With an unknown kind or record id this is all that happens, so nothing is left highlighted.
    clearHighlights();
    for (MarkerGroup *g : m_groups.value(kind))
        if (g->recordId() == recordId) {
            g->setSelected(true);
            break;
        }
    redraw();
}

ComponentWidgetBase *RecordMarkers::pick(ImageMarkerNode *marker,
                                         const std::function<void(ComponentWidgetBase *)> &showPanel)
{
    // A click on the marker that is already selected changes nothing and returns null.
    if (marker && marker->isSelected())
        return nullptr;
    for (const QPointer<ComponentWidgetBase> &p : livePanels())
        if (p) {
            // Blocked, so that nobody listening to the panel reacts to the reset as if the user
            // had chosen a record.
            const QSignalBlocker block(p.data());
            p->selectRecordById(0);
        }
    clearHighlights();
    redraw();
    if (!marker || !marker->group())
        return nullptr;
    // For a shared point this is the group that made the marker, so the panel opens for that
    // record.
    MarkerGroup *group = marker->group();
    // Guarded because showPanel is foreign code that may delete the panel; it is tested again
    // after the call.
    QPointer<ComponentWidgetBase> panel =
        qobject_cast<ComponentWidgetBase *>(ComponentWidgetBase::s_mapWidgets.value(group->name()));
    if (!panel)
        return nullptr;
    if (showPanel)
        showPanel(panel);
    if (!panel)
        return nullptr;
    const QSignalBlocker block(panel.data());
    // Here the whole record is picked, so all markers of its group light up. For the other kinds
    // only the clicked marker does, and the panel looks its records up by the point id.
    if (usesModelPoints(group->name())) {
        group->setSelected(true);
        panel->selectRecordById(group->recordId());
    } else {
        marker->setSelected(true);
        panel->selectRecordsByEdoId(marker->markerId());
    }
    return panel;
}
