#pragma once

class AniAction;

// What happened in the animation document.
enum AniEvent {
    AniEventAdded = 0,
    AniEventRemoved = 1,
    AniEventChanged = 2,
    AniEventUndoState = 3,
};

// "added", "removed", "changed", "undo" (for logs and tests).
const char *aniEventName(AniEvent event);

// Listener of the animation document. The document calls onEvent
// synchronously; the action is the one concerned (null for some undo-state
// events).
//
// An observer leaves every document when it is destroyed, so no document
// ever calls one that is gone.
class AniObserver
{
public:
    virtual ~AniObserver();
    virtual void onEvent(AniEvent event, AniAction *action) = 0;
};
