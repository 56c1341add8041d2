#pragma once
#include <QtGlobal>
// What the main window asks of the page of an open project. The page
// lives in a folder built after the shell, so the main window knows it only
// through this interface and a factory the program installs at start-up;
// without one it shows a page that says the workspace is missing.
#include <functional>

class QWidget;

class AnimationWorkspace
{
public:
    virtual ~AnimationWorkspace() = default;
    // The page itself; the main window owns it once it is in its stack.
    virtual QWidget *workspaceWidget() = 0;
    virtual void slotUndo() = 0;
    virtual void slotRedo() = 0;
    // Writes the open animation into its record (before a project save).
    virtual void saveAnimation() = 0;
    // The outside model editor still holds the model.
    virtual bool isModelBeingEdited() const = 0;
    // The animation open on the page (0 for none), kept with the project at
    // its save; reopened when the project opens again (false when gone).
    virtual quint64 openAnimationId() const { return 0; }
    virtual bool reopenAnimation(quint64 id)
    {
        (void)id;
        return false;
    }
};

using AnimationWorkspaceFactory = std::function<AnimationWorkspace *()>;
