#include "CurvesResources.h"

#include <QtGlobal>

static void initOnce()
{
    Q_INIT_RESOURCE(Curves);
}

void initCurvesResources()
{
    static const bool done = (initOnce(), true);
    Q_UNUSED(done);
}
