/*
 * Takes an observer out of the documents as it is destroyed, and turns event values into words,
 * "?" for unknown ones.
 */
#include "AniObserver.h"

#include "AniActionManager.h"

AniObserver::~AniObserver()
{
    AniActionManager::removeObserverEverywhere(this);
}

const char *aniEventName(AniEvent event)
{
    switch (event) {
    case AniEventAdded:
        return "added";
    case AniEventRemoved:
        return "removed";
    case AniEventChanged:
        return "changed";
    case AniEventUndoState:
        return "undo";
    }
    return "?";
}
