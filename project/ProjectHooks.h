#pragma once
// What the current project needs of folders built after it (animation
// document, axis grids, material library, cloud sync).
// Each hook is installed by its folder; an empty hook does nothing.
#include <ProjectTypes.h>

#include <QString>
#include <functional>

namespace ProjectHooks {

// Unsaved changes in the animation document.
extern std::function<bool()> animationModified;
// Released when a project closes (the axis manager's ReleaseIns).
extern std::function<void()> releaseAxisGrids;
// Called when a project has been opened.
extern std::function<void()> loadMaterialLibrary;
// The cloud data update of an open project (project or enterprise mode);
// returns the sync error text, empty on success.
extern std::function<QString(bool enterprise)> updateFromCloud;
// Fills the plan customer codes of type-1 schedules during an upgrade.
extern std::function<void()> deriveScheduleCustomerCodes;

} // namespace ProjectHooks
