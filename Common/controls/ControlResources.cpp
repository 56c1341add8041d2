/*
 * Registers the compiled-in resources on the first call; a function-local static skips later ones.
 */
#include "ControlResources.h"

#include <QtGlobal>

static void initControlsQrc()
{
    Q_INIT_RESOURCE(controls);
}

void initControlResources()
{
    static const bool done = (initControlsQrc(), true);
    Q_UNUSED(done);
}
