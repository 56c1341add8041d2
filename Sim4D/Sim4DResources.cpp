/*
 * Registers the compiled resources once, through a static initialised on the first call, and
 * builds icons from existing paths.
 */
#include "Sim4DResources.h"

#include <ControlResources.h>
#include <QFile>
#include <QtGlobal>

static void initResourcesOnce()
{
    initControlResources();
    Q_INIT_RESOURCE(Sim4D);
    Q_INIT_RESOURCE(Sim4DToolBar);
}

void initSim4DResources()
{
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}

QIcon sim4dIcon(const QString &path)
{
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
