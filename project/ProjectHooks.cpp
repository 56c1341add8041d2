/*
 * Defines the hook variables through which the project reaches other parts of the program; all
 * start empty except releaseAxisGrids, which calls the axis manager's ReleaseIns until replaced.
 */
#include "ProjectHooks.h"

#include <AxisManager.h>

namespace ProjectHooks {

std::function<bool()> animationModified;
std::function<void()> releaseAxisGrids = &ZYVAxisNet::AxisManager::ReleaseIns;
std::function<void()> loadMaterialLibrary;
std::function<QString(bool)> updateFromCloud;
std::function<void(const QString &)> reportUpdateFailure;
std::function<void(const QVTModel &)> setConsultModel;
std::function<bool(QString *)> saveConsultModel;
std::function<void(const QString &)> reportOpenFailure;
std::function<void()> deriveScheduleCustomerCodes;

} // namespace ProjectHooks
