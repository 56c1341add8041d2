#pragma once
// What the current project needs of folders built after it (animation
// document, axis grids, material library, cloud sync).
// Each hook is installed by its folder; an empty hook does nothing.
#include <ProjectTypes.h>

#include <QString>
#include <QVTModel.h>
#include <functional>

namespace ProjectHooks {

// Unsaved changes in the animation document.
extern std::function<bool()> animationModified;
// Released when a project closes (the axis manager's ReleaseIns).
extern std::function<void()> releaseAxisGrids;
// Called when a project has been opened.
extern std::function<void()> loadMaterialLibrary;
// The cloud data update of an open project (project or enterprise mode):
// clears the sync engine's last error, runs the update and returns that
// error's text, empty exactly when the update left no error.
extern std::function<QString(bool enterprise)> updateFromCloud;
// Makes a failure before the cloud update the sync engine's last error.
extern std::function<void(const QString &message)> reportUpdateFailure;
// The consultation model handed to the sync engine, and its save.
extern std::function<void(const QVTModel &model)> setConsultModel;
extern std::function<bool(QString *error)> saveConsultModel;
// Tells the user why the project did not open (the program shows it in a
// message box).
extern std::function<void(const QString &message)> reportOpenFailure;
// Fills the plan customer codes of type-1 schedules during an upgrade.
extern std::function<void()> deriveScheduleCustomerCodes;

} // namespace ProjectHooks
