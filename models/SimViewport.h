#pragma once
// What the schedule and feature movies need of the viewport they play in:
// its simulate_viewer row, the 3D view they drive, the element nodes, the
// display range and transparencies, and the element tracks the viewport
// keeps. The simulation viewport implements it; the movies know no
// widget.
#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <limits>

class EdoNode;

namespace vgx {
class CViewer;
}

// What a viewport keeps per element while it plays: brought to a time.
class SimElementTrack
{
public:
    virtual ~SimElementTrack() = default;
    virtual void apply(double ms) = 0;
    // After apply: the latest time up to which applying again, at a time
    // not before the last one, would change nothing while no track or
    // movie claim changes (SimViewport::noteTrackChange); -inf when it
    // has to run at every tick.
    virtual double quietUntil() const { return -std::numeric_limits<double>::infinity(); }
};

// A movie a viewport owns: a task's schedule movie or a feature movie.
class SimMovie
{
public:
    virtual ~SimMovie() = default;
    // t: the simulated time, ms since the epoch.
    virtual void evaluate(qint64 t) = 0;
};

class SimViewport
{
public:
    using EdoNodeHash = QHash<quint64, EdoNode *>;

    // The id of the viewport's simulate_viewer row.
    virtual quint64 viewerId() const = 0;
    // The 3D view: its camera, viewports and overlay layers.
    virtual vgx::CViewer *viewer() = 0;
    // Draws again at the next frame.
    virtual void setDirty() = 0;
    virtual EdoNode *getEdoNode(quint64 floor, quint64 id) const = 0;
    virtual EdoNodeHash getEdosFromIds(const QSet<quint64> &ids) const = 0;
    // The floors and element types the viewport shows, and percent by
    // specialty id (0 without a setting).
    virtual bool isInDisplayRange(quint64 floorId, qint64 elementTypeId) = 0;
    virtual int specialtyTransparency(int specialtyId) = 0;
    // Element id -> track, owned by the viewport; one already there is
    // replaced, not deleted.
    virtual SimElementTrack *elementTrack(quint64 elementId) const = 0;
    virtual void insertElementTrack(quint64 elementId, SimElementTrack *track) = 0;

    // Some track's entries or node, or a movie's claim on a node, changed:
    // the next play tick applies every track again.
    static void noteTrackChange();
    // How many changes were noted so far.
    static quint64 trackChanges();
    // Set while any viewport plays; growth clips only then.
    static bool simulationPlaying();
    static void setSimulationPlaying(bool playing);

protected:
    ~SimViewport() = default;
};
