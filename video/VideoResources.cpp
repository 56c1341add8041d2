#include "VideoResources.h"

#include <QtGlobal>

#include <mutex>

void initVideoResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(Video); });
}
