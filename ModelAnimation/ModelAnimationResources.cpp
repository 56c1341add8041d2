/*
 * Registers the compiled-in pictures once per process, however often the initializer is called, by
 * hanging the work on a static.
 */
#include "ModelAnimationResources.h"

#include <ControlResources.h>

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(ModelAnimation);
    Q_INIT_RESOURCE(Panels);
    // Pictures shared with other folders.
    initControlResources();
}

void initModelAnimationResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
