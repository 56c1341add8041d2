/*
 * Keeps the per-viewport state that playback uses, with one track per element id that the viewport
 * deletes in its destructor at the latest, while the playing flag is a single value shared by the
 * whole process.
 */
#include "SimModelViewer.h"

#include <QVariant>

#include <utility>

namespace {
bool s_playing = false;
}

SimModelViewer::SimModelViewer(QWidget *parent) : ViewerBase(parent) {}

SimModelViewer::~SimModelViewer()
{
    deleteElementTracks();
}

quint64 SimModelViewer::viewerId() const
{
    return property("viewerId").toULongLong();
}

void SimModelViewer::setViewerId(quint64 id)
{
    setProperty("viewerId", QVariant::fromValue<quint64>(id));
}

void SimModelViewer::setDisplayRange(const QSet<quint64> &hiddenFloors, const QSet<quint64> &hiddenTypes)
{
    m_hiddenFloors = hiddenFloors;
    m_hiddenTypes = hiddenTypes;
}

bool SimModelViewer::isElementShown(quint64 floorId, int elementTypeId) const
{
    // The type id is sign-extended to 64 bits, so -1 is looked up as 18446744073709551615.
    return !m_hiddenFloors.contains(floorId) && !m_hiddenTypes.contains(quint64(qint64(elementTypeId)));
}

void SimModelViewer::applyElementTracks(double ms)
{
    for (SimElementTrack *track : qAsConst(m_tracks))
        track->apply(ms);
}

void SimModelViewer::deleteElementTracks()
{
    // The hash is emptied before the deletes, so m_tracks never holds dangling pointers.
    const ElementTracks tracks = std::exchange(m_tracks, {});
    qDeleteAll(tracks);
}

bool SimModelViewer::simulationPlaying()
{
    return s_playing;
}

void SimModelViewer::setSimulationPlaying(bool playing)
{
    s_playing = playing;
}
