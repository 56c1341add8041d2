#pragma once
#include "DbEDOEntity.h"
#include "DbLocateOrderIndex.h"

#include <IGraphicObject.h>
#include <OdDbDatabase.h>
#include <vgx/CBox2.h>
#include <vgx/CPolygon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Cadrel {

using OutlinePolygons = std::vector<vgx::CRefPtr<vgx::CPolygon>>;

// A located model element: its plan outline (white lines) and, with an
// index number, a label at the outline's centre.
class CADREL_EXPORT DbLocateEDOEntity : public DbEDOEntity
{
public:
    explicit DbLocateEDOEntity(const std::shared_ptr<IGraphicObject> &graphic);
    DbLocateEDOEntity(const DbLocateEDOEntity &) = default;
    DbLocateEDOEntity &operator=(const DbLocateEDOEntity &) = default;
    ~DbLocateEDOEntity() override;

    // Sets the index number (-1: none).
    void OrderIndex(int32_t index) { m_orderIndex = index; }
    int32_t GetOrderIndex() const { return m_orderIndex; }

    // Outlines of the element's solids seen from above, in placement.
    OutlinePolygons OutlinePolygonsOf() const;

protected:
    void AddToDatabase(IDbLocateDWG *writer) override;
    virtual std::shared_ptr<DbLocateOrderIndex> OrderIndex(const OutlinePolygons &polygons);
    virtual void AddEDOEntity(OdDbDatabase *db, OdDbBlockTableRecord *space, const OutlinePolygons &polygons);
    vgx::CBox2<double> EDOEntityBox(const OutlinePolygons &polygons) const;

    std::shared_ptr<IGraphicObject> m_graphic;
    int32_t m_orderIndex = -1;
};

} // namespace Cadrel
