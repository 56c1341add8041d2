#pragma once

#include <QMetaType>

#include <cstddef>

class AniAction;
class PlaneItem;

// One key-frame marker of a time-line row. `time` is where it is shown (it
// follows a drag); `prevTime` is the time last written to the action.
class KeyFrameButton
{
public:
    KeyFrameButton(size_t t, PlaneItem *ownerRow, AniAction *act)
        : time(t), prevTime(t), owner(ownerRow), action(act)
    {
    }

    size_t time;
    size_t prevTime;
    PlaneItem *owner;
    AniAction *action;
    bool movable = true;
};

Q_DECLARE_METATYPE(KeyFrameButton *)
