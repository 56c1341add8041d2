/*
 * Performs the resource registration on the first call to init and does nothing on later ones.
 */
#include "MatterTrackResources.h"

#include <ControlResources.h>
#include <QtGlobal>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initResourcesOnce()
{
    initControlResources();
    Q_INIT_RESOURCE(MatterTrack);
}

namespace MatterTrackResources {

void init()
{
    // The initialiser of a local static runs once, even with concurrent first calls.
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}

} // namespace MatterTrackResources
