#pragma once
// The places of the collaboration records as image markers in the 3D
// view: per record kind one group per record and one marker per point,
// shown by kind and floor, highlighted with the panels' current record and
// picked to open the record's panel.
#include "MarkerGroup.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>

class ComponentWidgetBase;
class ImageMarkerNode;
class QToolButton;

class RecordMarkers
{
public:
    RecordMarkers() = default;
    // Deletes the groups and takes their markers out of the scene.
    ~RecordMarkers();
    RecordMarkers(const RecordMarkers &) = delete;
    RecordMarkers &operator=(const RecordMarkers &) = delete;

    // The scene node the markers go under and what asks for a redraw.
    void setScene(vgx::CGroupNode *root, std::function<void()> redraw);
    bool hasScene() const { return bool(m_root); }

    // Switches a kind on or off and rebuilds its groups and markers from
    // its table; does nothing before a scene is set or for an unknown kind.
    void rebuild(const QString &kind, bool on);
    void setVisibleFloors(const QSet<quint64> &floors);
    // Highlights the first group of the kind with the record id; every
    // other group is plain again.
    void highlightRecord(const QString &kind, quint64 recordId);
    void clearHighlights();
    // A marker was clicked (null: Escape). Clears every panel's current
    // record and all highlights; for a marker opens its panel through
    // showPanel and selects its record there. Returns that panel.
    ComponentWidgetBase *pick(ImageMarkerNode *marker, const std::function<void(ComponentWidgetBase *)> &showPanel);

    bool isShown(const QString &kind) const { return m_shown.value(kind); }
    QSet<quint64> visibleFloors() const { return m_floors; }
    QMap<quint64, ImageMarkerNode *> markers(const QString &kind) const { return m_markers.value(kind); }
    QMap<quint64, MarkerGroup *> groups(const QString &kind) const { return m_groups.value(kind); }

    // The kinds and their tables, position fields ("" for the model points
    // of quality and safety issues).
    struct Kind
    {
        QString title;
        QString table;
        QString positionField;
    };
    static const QList<Kind> &kinds();
    static bool usesModelPoints(const QString &kind);

    // Flips a marker button's "flag" property and its look; true when on.
    static bool toggleButtonFlag(QToolButton *button);

private:
    MarkerGroup *groupOf(const QString &kind, quint64 recordId);
    // The marker of a point: moved there, or made and put into the scene.
    ImageMarkerNode *placeMarker(MarkerGroup *group, quint64 pointId, quint64 floorId, float x, float y, float z);
    void fileMarker(MarkerGroup *group, ImageMarkerNode *marker, quint64 floorId, bool on);
    void readPositionRecords(const Kind &kind, bool on, QSet<quint64> &seen);
    void readModelPointRecords(const Kind &kind, bool on, QSet<quint64> &seen);
    // The group goes, and the markers it made leave every group, the map
    // and the scene: no marker is left pointing at it.
    void deleteGroup(const QString &kind, MarkerGroup *group);
    void redraw();

    // Held, so that the markers outlive neither the scene nor this.
    vgx::CRefPtr<vgx::CGroupNode> m_root;
    std::function<void()> m_redraw;
    QSet<quint64> m_floors;
    QMap<QString, bool> m_shown;
    // One state per picture for all groups: their markers draw by one
    // instanced draw.
    MarkerStateCache m_states;
    QMap<QString, QMap<quint64, MarkerGroup *>> m_groups;
    QMap<QString, QMap<quint64, ImageMarkerNode *>> m_markers;
};
