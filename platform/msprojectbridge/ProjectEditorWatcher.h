#pragma once
// Whether the editor of project files still shows a plan the user edits.
// No such editor exists on this system: the watcher answers "not running".
#include <memory>

class IProjectEditorWatcher
{
public:
    virtual ~IProjectEditorWatcher() = default;
    virtual bool running() const = 0;
};

std::unique_ptr<IProjectEditorWatcher> createProjectEditorWatcher();
