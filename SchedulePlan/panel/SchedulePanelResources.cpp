/*
 * Registers the panel's Qt resources once, on the first call, through a static local.
 */
#include "SchedulePanelResources.h"

#include <Sim4DResources.h>

#include <QtGlobal>

static void initResourcesOnce()
{
    initSim4DResources();
    Q_INIT_RESOURCE(SchedulePanel);
}

void initSchedulePanelResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}
