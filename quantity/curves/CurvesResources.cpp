/*
 * Registers the control resources and then the curve resources, once per process however often it
 * is called.
 */
#include "CurvesResources.h"

#include <ControlResources.h>
#include <QtGlobal>

static void initOnce()
{
    initControlResources();
    Q_INIT_RESOURCE(Curves);
}

void initCurvesResources()
{
    static const bool done = (initOnce(), true);
    Q_UNUSED(done);
}
