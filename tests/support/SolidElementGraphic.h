/*
 * Two in-memory containers that nest: a graphic holds geometry objects, and each of those holds
 * its reference-counted geometries. Callers walk both levels by count and index, and the contents
 * are fixed at construction.
 */
#pragma once
// Graphic objects holding geometries (solids) for element fixtures.
#include <IGraphicObject.h>
#include <vgx/CGeometry.h>

#include <memory>
#include <vector>

namespace testsupport {

// One geometry object holding its geometries.
class ElementGeometry : public IGeometryObject
{
public:
    explicit ElementGeometry(std::vector<vgx::CRefPtr<vgx::CGeometry>> geometries)
        : m_geometries(std::move(geometries)) {}
    vgx::CRefPtr<vgx::CGeometry> GetGeometry(int32_t index) const override
    {
        // An index outside 0 to count - 1, negative ones included, yields a null reference instead
        // of reading past the vector.
        return index >= 0 && index < int32_t(m_geometries.size()) ? m_geometries[size_t(index)]
                                                                   : vgx::CRefPtr<vgx::CGeometry>();
    }
    int32_t GetGeometryCount() const override { return int32_t(m_geometries.size()); }

private:
    std::vector<vgx::CRefPtr<vgx::CGeometry>> m_geometries;
};

// A graphic object of geometry objects and one placement for all.
class ElementGraphic : public IGraphicObject
{
public:
    ElementGraphic(std::vector<std::shared_ptr<IGeometryObject>> objects, const vgx::CMatrix4d &placement = {})
        : m_objects(std::move(objects)), m_placement(placement) {}
    int32_t GetGeometryCount() const override { return int32_t(m_objects.size()); }
    // Follows the same index rule as ElementGeometry, with an empty shared pointer for an index
    // out of range.
    std::shared_ptr<IGeometryObject> GetGeometry(int32_t index) const override
    {
        return index >= 0 && index < int32_t(m_objects.size()) ? m_objects[size_t(index)]
                                                                : std::shared_ptr<IGeometryObject>();
    }
    // The index is ignored, so even one out of range gets the common placement.
    vgx::CMatrix4d GetPlacement(int) const override { return m_placement; }

private:
    std::vector<std::shared_ptr<IGeometryObject>> m_objects;
    vgx::CMatrix4d m_placement;
};

} // namespace testsupport
