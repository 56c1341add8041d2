#pragma once
#include "LattanExport.h"

#include <IGeometryObject.h>

// Geometry object with neutral answers holding at most one geometry.
class LATTAN_EXPORT PXMAuxiliaryGeoObject : public IGeometryObject {
public:
    vgx::CRefPtr<vgx::CGeometry> GetGeometry(int32_t index) const override;
    int32_t GetGeometryCount() const override { return m_geometry ? 1 : 0; }

    // Takes the geometry the source hands out (index 0), dropping the old.
    void SetGeometryFrom(const IGeometryObject &source);

protected:
    vgx::CRefPtr<vgx::CGeometry> m_geometry;
};
