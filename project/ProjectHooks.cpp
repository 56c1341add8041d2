#include "ProjectHooks.h"

namespace ProjectHooks {

std::function<bool()> animationModified;
std::function<void()> releaseAxisGrids;
std::function<void()> loadMaterialLibrary;
std::function<QString(bool)> updateFromCloud;
std::function<void()> deriveScheduleCustomerCodes;

} // namespace ProjectHooks
