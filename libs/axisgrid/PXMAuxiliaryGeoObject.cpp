/*
 * Holds one geometry reference: index 0 returns it, and other indexes return null.
 */
#include "PXMAuxiliaryGeoObject.h"

vgx::CRefPtr<vgx::CGeometry> PXMAuxiliaryGeoObject::GetGeometry(int32_t index) const
{
    return index == 0 ? m_geometry : vgx::CRefPtr<vgx::CGeometry>();
}

void PXMAuxiliaryGeoObject::SetGeometryFrom(const IGeometryObject &source)
{
    m_geometry = source.GetGeometry(0);
}
