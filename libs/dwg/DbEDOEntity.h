#pragma once
#include "ZYVDbEntity.h"

namespace Cadrel {

// Base of the entities that stand for model elements.
class CADREL_EXPORT DbEDOEntity : public ZYVDbEntity
{
public:
    DbEDOEntity() = default;
    DbEDOEntity(const DbEDOEntity &) = default;
    DbEDOEntity &operator=(const DbEDOEntity &) = default;
    ~DbEDOEntity() override;
};

} // namespace Cadrel
