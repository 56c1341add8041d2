#pragma once
#include "CadrelExport.h"

namespace Cadrel {

class IDbLocateDWG;

// Anything the writer draws from a list.
class CADREL_EXPORT ZYVDbEntity
{
public:
    ZYVDbEntity() = default;
    ZYVDbEntity(const ZYVDbEntity &) = default;
    ZYVDbEntity &operator=(const ZYVDbEntity &) = default;
    virtual ~ZYVDbEntity() = 0;
    virtual void AddToDatabase(IDbLocateDWG *writer) = 0;
};

} // namespace Cadrel
