#pragma once
#include "CadrelExport.h"

#include <OdRxSystem.h>

#include <memory>

namespace Cadrel {

// Services of the drawing layer: the system part answers environment
// lookups with success and no value and ignores environment changes.
class XServicesX : public ExSystemServices, public ExHostAppServices
{
public:
    OdResult getEnvVar(const OdString &name, OdString &value) override;
    OdResult setEnvVar(const OdString &name, const OdString &value) override;
};

// Keeps the drawing layer started while any writer of the process is
// alive and fixes the version and file type of written drawings.
class CADREL_EXPORT CADOdService
{
public:
    CADOdService();
    ~CADOdService();
    CADOdService(const CADOdService &) = delete;
    CADOdService &operator=(const CADOdService &) = delete;

    // The process's service; starts the drawing layer when none is alive.
    static std::shared_ptr<CADOdService> Instance();

    int m_dwgVersion = OdDb::vAC27;
    int m_fileType = OdDb::kDwg;
    OdRxObjectImpl<XServicesX> m_services;

private:
    bool m_started = false;
};

} // namespace Cadrel
