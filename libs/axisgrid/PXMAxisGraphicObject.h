#pragma once
#include "PXMAuxiliaryGraphicObject.h"
#include "PXMAxisGeoObject.h"

// Graphic object of an axis-grid record; every index gives its axis
// geometry object.
class LATTAN_EXPORT PXMAxisGraphicObject : public PXMAuxiliaryGraphicObject {
public:
    explicit PXMAxisGraphicObject(ZYVAxisNet::AxisEdoInfo *record);

    int32_t GetGeometryCount() const override { return 1; }
    std::shared_ptr<IGeometryObject> GetGeometry(int32_t index) const override;

    // Makes and builds the record's net unless it exists.
    void BuildGeometry();

private:
    std::shared_ptr<PXMAxisGeoObject> m_axisGeometry;
};
