/*
 * Wraps one geometry object, made on the first SetGeometryFrom and reused after that.
 */
#include "PXMAuxiliaryGraphicObject.h"

std::shared_ptr<IGeometryObject> PXMAuxiliaryGraphicObject::GetGeometry(int32_t index) const
{
    return index == 0 ? m_geometry : std::shared_ptr<IGeometryObject>();
}

void PXMAuxiliaryGraphicObject::SetGeometryFrom(const IGeometryObject &source)
{
    if (!m_geometry) m_geometry = std::make_shared<PXMAuxiliaryGeoObject>();
    // A geometry object of another type is left unchanged.
    if (auto *geo = dynamic_cast<PXMAuxiliaryGeoObject *>(m_geometry.get())) geo->SetGeometryFrom(source);
}
