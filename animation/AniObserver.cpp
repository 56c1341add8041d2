#include "AniObserver.h"

#include "AniActionManager.h"

AniObserver::~AniObserver()
{
    AniActionManager::removeObserverEverywhere(this);
}
