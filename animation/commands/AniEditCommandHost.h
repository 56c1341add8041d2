#pragma once

class TransformEditPanel;

// What the editing commands (transform edit, path points, explosion) use
// of the workspace page beyond AniCommandHost: the page implements both
// and starts the commands with itself as AniCommandHost; the commands
// reach this interface by a cross cast.
class AniEditCommandHost
{
public:
    virtual ~AniEditCommandHost() = default;
    // The key-frame editor's current time (ms).
    virtual int currentKeyTime() = 0;
    // Enables or disables the key-frame editor and the property panels.
    virtual void setEditorsEnabled(bool on) = 0;
    // The key-frame editor's play button: play when stopped or paused,
    // pause when playing.
    virtual void togglePlay() = 0;
    // The position panel; null when the page has none.
    virtual TransformEditPanel *positionPanel() = 0;
};
