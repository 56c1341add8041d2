#pragma once

// Listener of the animation document. The document calls onEvent
// synchronously with 0 added, 1 removed, 2 changed and 3 undo state; the
// action argument is the AniAction concerned (null for some undo-state
// events).
//
// An observer leaves every document when it is destroyed, so no document
// ever calls one that is gone.
class AniObserver
{
public:
    virtual ~AniObserver();
    virtual void onEvent(int code, void *action) = 0;
};
