#include "SimViewport.h"

namespace {
bool s_playing = false;
// Counts changes of tracks and claims (see noteTrackChange).
quint64 s_trackChanges = 0;
} // namespace

void SimViewport::noteTrackChange()
{
    ++s_trackChanges;
}

quint64 SimViewport::trackChanges()
{
    return s_trackChanges;
}

bool SimViewport::simulationPlaying()
{
    return s_playing;
}

void SimViewport::setSimulationPlaying(bool playing)
{
    if (s_playing != playing)
        noteTrackChange();
    s_playing = playing;
}
