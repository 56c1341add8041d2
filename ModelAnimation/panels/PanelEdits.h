#pragma once

#include <AniAction.h>
#include <AniObserver.h>

#include <QString>

#include <cstdint>

class QLineEdit;

// Edits the property panels share: the time fields in seconds, the name
// field and the two rules for moving the first or last key frame.

// A time field's seconds as whole milliseconds, rounded to the nearest one
// (2.3 s is 2300 ms: single-precision truncation gave 2299). Text that is
// no number, or a negative one, reads as 0.
uint32_t panelSecondsToMs(const QString &text);
// Milliseconds as seconds with up to 6 significant digits (1500 ms: "1.5").
QString panelSecondsText(uint32_t ms);

// The name field's text, trimmed and cut to 50 characters (the cut text
// goes back into the field), renames the action when not empty.
void panelApplyName(QLineEdit *field, AniAction *action);
// A field left empty shows the action's name again (signals blocked).
void panelRestoreName(QLineEdit *field, const AniAction *action);

// The action as T when it is of the given kind, else null.
template <class T>
T *panelActionOfKind(AniAction *action, int kind)
{
    return action && action->aniType() == kind ? dynamic_cast<T *>(action) : nullptr;
}
AniAction *panelCurrentAction();
// The document's current action as T when it is of the given kind.
template <class T>
T *panelCurrentOfKind(int kind)
{
    return panelActionOfKind<T>(panelCurrentAction(), kind);
}

// True for a document event about an action of the given kind (the undo
// state's event names no action).
bool panelEventConcerns(AniEvent event, const AniAction *action, int kind);

// Moves the first key frame to t when t lies before the second key
// frame; one undo step. False when refused or nothing moved.
bool panelMoveStart(AniAction *action, uint32_t t);
// Moves the last key frame to t when t lies after the next-to-last one.
bool panelMoveEnd(AniAction *action, uint32_t t);
