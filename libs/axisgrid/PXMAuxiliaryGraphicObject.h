#pragma once
#include "LattanExport.h"
#include "PXMAuxiliaryGeoObject.h"

#include <IGraphicObject.h>

// Graphic object with neutral answers: an id, one geometry object and a
// matrix.
class LATTAN_EXPORT PXMAuxiliaryGraphicObject : public IGraphicObject {
public:
    explicit PXMAuxiliaryGraphicObject(uint64_t id) : m_id(id) {}

    uint64_t GetId() const override { return m_id; }
    int32_t GetGeometryCount() const override { return 1; }
    std::shared_ptr<IGeometryObject> GetGeometry(int32_t index) const override;
    void SetMatrix(const vgx::CMatrix4d &m) override { m_matrix = m; }
    vgx::CMatrix4d GetMatrix() const override { return m_matrix; }

    // Makes the geometry object when there is none, then takes the
    // source's geometry into it.
    void SetGeometryFrom(const IGeometryObject &source);

protected:
    uint64_t m_id;
    std::shared_ptr<IGeometryObject> m_geometry;
    vgx::CMatrix4d m_matrix;
};
