#include "VideoResources.h"

#include <ControlResources.h>

#include <QtGlobal>

#include <mutex>

void initVideoResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Q_INIT_RESOURCE(Video);
        // The voices' pictures are shared with the shell.
        initControlResources();
    });
}
