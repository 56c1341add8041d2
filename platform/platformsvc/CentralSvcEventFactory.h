#pragma once
// Creates the central service's request events; the caller releases them.
#include "CentralServiceEvents.h"
#include "ICentralServiceFileProcessEvent.h"

namespace ZYVCentralSvcEventFactory {

ICentralServiceFileProcessEvent *CreateCentralServiceFileProcessEvent();

} // namespace ZYVCentralSvcEventFactory
