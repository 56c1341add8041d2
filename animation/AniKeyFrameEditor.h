#pragma once

class AniAction;

// What the document needs of the workspace's key-frame editor: the action
// selected in its tree. An observer that also implements this becomes the
// document's source of the current action when it is registered.
class AniKeyFrameEditor
{
public:
    virtual ~AniKeyFrameEditor() = default;
    virtual AniAction *currentAction() const = 0;
};
