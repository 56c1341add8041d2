/*
 * Registers the Sim4DFeatures Qt resources once, however often it is called.
 */
#include "Sim4DFeatureResources.h"

#include <QtGlobal>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(Sim4DFeatures);
}

void initSim4DFeatureResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
