#pragma once

#include <QList>
#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <vector>

class AniAction;
class KeyFrameButton;
class TimeLineModel;

// One row of the time line: its key-frame markers (sorted by time), its
// child rows (sorted by list index) and the flags the plane draws. A group
// row shows no key frames of its own: its markers span the first and last
// markers of its children and follow them upwards (updateGroupSpan).
class PlaneItem
{
public:
    // The root row of a model (no action, no parent).
    explicit PlaneItem(TimeLineModel *plane);
    ~PlaneItem();
    PlaneItem(const PlaneItem &) = delete;
    PlaneItem &operator=(const PlaneItem &) = delete;

    PlaneItem *addChild(AniAction *action);
    bool adoptChild(PlaneItem *row);
    PlaneItem *takeChild(PlaneItem *row);
    void destroyChild(PlaneItem *row);
    KeyFrameButton *addKeyFrame(size_t time, AniAction *action);
    bool deleteKeyFrame(KeyFrameButton *marker);
    bool resortChildren();
    void clear();
    unsigned actionId() const;
    bool isGroup() const;
    // Runs the group span update for this row's parent and upwards.
    void updateGroupSpan();

    const QList<KeyFrameButton *> &markers() const { return m_markers; }
    const QList<PlaneItem *> &children() const { return m_children; }
    PlaneItem *parent() const { return m_parent; }
    AniAction *action() const { return m_action; }
    void setAction(AniAction *action) { m_action = action; }
    TimeLineModel *plane() const { return m_plane; }
    bool isRoot() const { return m_root; }

    bool selected = false;
    bool collapsed = false;

    // Re-sorts the markers by time (after their times were changed).
    void sortMarkers();
    // Editing on the time line. Steps of a drag change only the markers'
    // `time`; commit writes them into the actions (their `prevTime` is
    // what the actions hold).
    bool moveMarker(KeyFrameButton *marker, size_t time);
    bool shiftMarkers(int64_t offset);
    void shiftDescendants(int64_t offset);
    bool moveTo(size_t time);
    bool commitMarkers();
    void commitDescendants();
    bool commit();

    // Brings the markers in line with the ascending key-frame times: deletes
    // those at other times, adds one (movable, with the action) for each
    // time without one, then updates the group spans once.
    void syncKeyFrames(const std::vector<size_t> &times, AniAction *action);

private:
    PlaneItem(AniAction *action, PlaneItem *parent, TimeLineModel *plane);
    void setPlaneRecursive(TimeLineModel *plane);
    void deleteMarker(KeyFrameButton *marker);
    static void refreshSpan(PlaneItem *group);
    bool fitChildren();
    bool childrenSorted() const;

    QList<KeyFrameButton *> m_markers;
    QList<PlaneItem *> m_children;
    PlaneItem *m_parent = nullptr;
    AniAction *m_action = nullptr;
    TimeLineModel *m_plane = nullptr;
    bool m_root = false;
};

Q_DECLARE_METATYPE(PlaneItem *)
