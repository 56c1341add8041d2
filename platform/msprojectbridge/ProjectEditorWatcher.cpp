/*
 * Supplies the watcher for this system: a stateless object whose running() is always false.
 */
#include "ProjectEditorWatcher.h"

namespace {
class NoProjectEditor : public IProjectEditorWatcher
{
public:
    bool running() const override { return false; }
};
} // namespace

std::unique_ptr<IProjectEditorWatcher> createProjectEditorWatcher()
{
    return std::make_unique<NoProjectEditor>();
}
