/*
 * Replaces the two drawing steps that AddToDatabase calls, so a column also gets a hatch and a
 * fixed number.
 */
#pragma once
#include "DbLocateEDOEntity.h"

namespace Cadrel {

// A located column: outline filled solid, number never moved.
class CADREL_EXPORT DbLocateColumn : public DbLocateEDOEntity
{
public:
    explicit DbLocateColumn(const std::shared_ptr<IGraphicObject> &graphic) : DbLocateEDOEntity(graphic) {}
    DbLocateColumn(const DbLocateColumn &) = default;
    DbLocateColumn &operator=(const DbLocateColumn &) = default;
    ~DbLocateColumn() override;
    // Needed because the override below hides the base's OrderIndex overloads; without it callers
    // couldn't set the number on a column.
    void OrderIndex(int32_t index) { DbLocateEDOEntity::OrderIndex(index); }

protected:
    std::shared_ptr<DbLocateOrderIndex> OrderIndex(const OutlinePolygons &polygons) override;
    void AddEDOEntity(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons) override;
    void AddEDOEntityHatch(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons);
};

} // namespace Cadrel
