/*
 * Starts the drawing layer with the first service handed out and stops it when the last holder
 * lets go. s_service is a weak pointer, so it doesn't keep the layer running by itself.
 */
#include "CADOdService.h"

namespace Cadrel {

namespace {
std::weak_ptr<CADOdService> s_service;
}

OdResult XServicesX::getEnvVar(const OdString &, OdString &)
{
    return eOk;
}

OdResult XServicesX::setEnvVar(const OdString &, const OdString &)
{
    return eOk;
}

CADOdService::CADOdService() = default;

CADOdService::~CADOdService()
{
    if (m_started)
        odUninitialize();
}

std::shared_ptr<CADOdService> CADOdService::Instance()
{
    if (std::shared_ptr<CADOdService> alive = s_service.lock())
        return alive;
    auto *service = new CADOdService;
    std::shared_ptr<CADOdService> shared;
    try {
        odInitialize(&service->m_services);
        // Set only after the start succeeded, so that a failed one isn't followed by
        // odUninitialize.
        service->m_started = true;
        shared.reset(service);
    } catch (...) {
        delete service;
        throw;
    }
    s_service = shared;
    return shared;
}

} // namespace Cadrel
