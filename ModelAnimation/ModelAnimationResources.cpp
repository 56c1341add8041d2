#include "ModelAnimationResources.h"

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(ModelAnimation);
}

void initModelAnimationResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
