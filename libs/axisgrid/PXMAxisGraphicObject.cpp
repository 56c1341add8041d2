/*
 * Holds one shared geometry object per record and forwards building to it.
 */
#include "PXMAxisGraphicObject.h"

#include "AxisEdoInfo.h"

// The record must not be null, since its id is read here.
PXMAxisGraphicObject::PXMAxisGraphicObject(ZYVAxisNet::AxisEdoInfo *record)
    : PXMAuxiliaryGraphicObject(record->id), m_axisGeometry(std::make_shared<PXMAxisGeoObject>(record))
{
}

std::shared_ptr<IGeometryObject> PXMAxisGraphicObject::GetGeometry(int32_t) const { return m_axisGeometry; }

void PXMAxisGraphicObject::BuildGeometry() { m_axisGeometry->GetSceneNode(); }
