#pragma once
#include <cstdint>

class ModelViewerWidget;
class QDialog;
class QWidget;

// What the animation view's commands use of the workspace page that starts
// them. The page starts a command with itself, as this interface, as the
// command's user data:
//   viewer->executeCommand("DistanceDimCmd", static_cast<AniCommandHost *>(page), 0);
class AniCommandHost
{
public:
    virtual ~AniCommandHost() = default;
    // The page's 3D view.
    virtual ModelViewerWidget *viewerWidget() = 0;
    // Parent of the commands' dialogs.
    virtual QWidget *hostWidget() = 0;
    // The key-frame editor: blocks or unblocks the signals of its time
    // line and action tree, and selects an action (and its key frame by
    // index) in both without re-emitting them.
    virtual void blockViewSignals(bool block) = 0;
    virtual void selectAniAction(uint32_t actionId, int keyIndex) = 0;
    // Shows the property panel of the current action.
    virtual void updateAniActionUI() = 0;
    // The one-click animation dialog for "UserQuillonCmd", new and owned by
    // the command (null: the command only selects).
    virtual QDialog *createUserQuillonDialog() { return nullptr; }
};
