#include "ModelAnimationResources.h"

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(ModelAnimation);
    Q_INIT_RESOURCE(Panels);
}

void initModelAnimationResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
