#pragma once
// A request to the central service to bring a project's files up to date.
#include "IZYVPlatformEvent.h"

#include <string>

struct CentralServiceFileProcessParam
{
    quint64 projectId = 0;
    std::wstring projectName;
    std::wstring filesDir;
    std::wstring account;
    std::wstring reserved;
    std::wstring userId;
    std::wstring displayName;
    std::wstring token;
    std::wstring tenantId;
    std::wstring productCode;
};

class ICentralServiceFileProcessEvent : public IZYVPlatformEvent
{
public:
    virtual CentralServiceFileProcessParam &Param() = 0;
    virtual void SetSwitch(bool on) = 0;
    virtual bool Switch() const = 0;
};
