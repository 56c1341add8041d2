#pragma once
// The simulation viewport: a model viewer that shows library models by
// their unique id and plays their key-frame animations, and, with the
// "viewerId" of a simulate_viewer row, shows the building at a date of the
// simulation: the schedule movie of every task of the current plan fills
// one state track per element, which is applied at the date; a play runs
// the viewport's feature movies too.
//
// The movies and the current plan belong to later modules; the viewport
// reaches them through SimViewerServices.
#include "AnimationEntManager.h"
#include "SimViewport.h"

#include <ModelViewer.h>
#include <QVTRecord.h>

#include <vgx/CGroupNode.h>

#include <QHash>
#include <QSet>

#include <utility>
#include <vector>

class SimModelViewer : public ModelViewer, public SimViewport
{
    Q_OBJECT
public:
    using ElementTracks = QHash<quint64, SimElementTrack *>;
    using SimViewport::EdoNodeHash;

    explicit SimModelViewer(QWidget *parent = nullptr);
    ~SimModelViewer() override;

    // The id of the viewport's simulate_viewer row, also its "viewerId"
    // property.
    quint64 viewerId() const override;
    void setViewerId(quint64 id);
    vgx::CViewer *viewer() override { return ModelViewer::viewer(); }
    void setDirty() override { ModelViewer::setDirty(); }
    EdoNode *getEdoNode(quint64 floor, quint64 id) const override { return ModelViewer::getEdoNode(floor, id); }
    EdoNodeHash getEdosFromIds(const QSet<quint64> &ids) const override { return ModelViewer::getEdosFromIds(ids); }

    // --- The simulation (times in ms since the epoch).
    // Shows the date; 0 or a hidden viewport only records it.
    void showDate(qint64 time);
    void beginSimulation();
    void playTo(qint64 time);
    void endSimulation();
    void onTaskDatesModified(const QVTRecordList &tasks);
    void onTaskRelationsModified(const QVTRecordList &tasks);
    void refreshDisplaySettings();
    void applyViewerProperty();
    void clearScheduleMovies();
    void exportVRData();
    qint64 currentDate() const { return m_currentDate; }

    // The floors and element types the viewport shows, and percent by
    // specialty id (0 without a setting), read from the viewport's rows on
    // the first question after a change.
    bool isInDisplayRange(quint64 floorId, qint64 elementTypeId) override;
    int specialtyTransparency(int specialtyId) override;
    // Sets the display range and transparencies in place of the rows.
    void setDisplayRange(const QSet<quint64> &hiddenFloors, const QSet<quint64> &hiddenTypes);
    void setSpecialtyTransparencies(const QHash<int, int> &percent);

    // Element id -> track, owned here; the schedule movies fill it through
    // insertElementTrack, so reading the map keeps the walk order.
    const ElementTracks &elementTracks() const { return m_tracks; }
    SimElementTrack *elementTrack(quint64 elementId) const override { return m_tracks.value(elementId); }
    // Takes the track for the element; one already there is replaced, not
    // deleted.
    void insertElementTrack(quint64 elementId, SimElementTrack *track) override;
    // Applies every track at the time.
    void applyElementTracks(double ms);
    // A play tick (playTo): applies only the tracks whose time to change
    // has come and those that change at every tick; every track after a
    // change (noteTrackChange) or a step back. Returns how many it applied.
    int advanceElementTracks(double ms);
    void deleteElementTracks();
    const QHash<quint64, SimMovie *> &scheduleMovies() const { return m_scheduleMovies; }
    const std::vector<SimMovie *> &featureMovies() const { return m_featureMovies; }

    // --- Placed 3D models.
    // The group node showing the library model, made on the first request
    // (loaded through the element manager's model cache, registered for
    // key-frame playback and put under the scene root) and kept by id;
    // null for id 0 or a model that cannot be loaded. It shares a copy of
    // the model that belongs to this viewer.
    vgx::CRefGroupNode *modelFileGroupNode(quint64 uniqueId);
    // Poses every registered model at the time (in the unit of the
    // key-frame text's times).
    void animationTick(float time);

    AnimationEntManager *animationManager() { return &m_animation; }

    // The movie of a feature_animation row by its feature_type (1 text,
    // 2 picture, 3 colour, 4 path, 5 show/hide, 6 camera); null for others.
    static SimMovie *createFeatureMovie(SimModelViewer *viewer, const QVTRecord &row);

private:
    void loadViewerSettings();
    void loadRelatedElements();
    void buildScheduleMovies();
    void deleteFeatureMovies();
    QVTRecordList currentPlanTasks() const;
    // The tracks in memory order, rebuilt after any change of the map.
    const std::vector<SimElementTrack *> &trackOrder();
    void fileInAgenda(SimElementTrack *track);

    AnimationEntManager m_animation;
    std::vector<SimMovie *> m_featureMovies;
    QHash<quint64, SimMovie *> m_scheduleMovies;
    ElementTracks m_tracks;
    std::vector<SimElementTrack *> m_trackOrder;
    bool m_trackOrderValid = false;
    // While playing: the quiet tracks as a min-heap of the time up to which
    // they stay as they are, and the tracks due at every tick.
    std::vector<std::pair<double, SimElementTrack *>> m_quiet;
    std::vector<SimElementTrack *> m_busy, m_due;
    bool m_agendaValid = false;
    double m_agendaTime = 0;
    quint64 m_agendaChanges = 0;
    QHash<int, int> m_transparency;
    QSet<quint64> m_excludedFloors, m_excludedTypes;
    bool m_nodesDirty = true;
    bool m_settingsDirty = true;
    qint64 m_currentDate = 0;
    qint64 m_playStart = 0;
    bool m_playStarted = false;
};
