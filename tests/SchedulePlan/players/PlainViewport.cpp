/*
 * Looks up element nodes by floor and id and runs the tracks that the movies file. The tracks
 * belong to the viewport and die with it, while the nodes are only pointed to.
 */
#include "PlainViewport.h"

#include <utility>

PlainViewport::~PlainViewport()
{
    deleteElementTracks();
}

EdoNode *PlainViewport::getEdoNode(quint64 floor, quint64 id) const
{
    return m_nodes.value(floor).value(id, nullptr);
}

SimViewport::EdoNodeHash PlainViewport::getEdosFromIds(const QSet<quint64> &ids) const
{
    // Ids without a node are left out rather than given a null entry.
    EdoNodeHash found;
    for (auto floor = m_nodes.cbegin(); floor != m_nodes.cend(); ++floor)
        for (quint64 id : ids)
            if (EdoNode *node = floor->value(id, nullptr))
                found.insert(id, node);
    return found;
}

void PlainViewport::applyElementTracks(double ms)
{
    for (SimElementTrack *track : std::as_const(m_tracks))
        track->apply(ms);
}

void PlainViewport::deleteElementTracks()
{
    // A deleted track puts its element back: the map is emptied first.
    const ElementTracks tracks = std::exchange(m_tracks, {});
    qDeleteAll(tracks);
}
