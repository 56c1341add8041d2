/*
 * Writes the distance between two points as an aligned dimension entity; the look comes from a
 * shared named style, the colour and the label text from this object.
 */
#include "PXMCADDimension.h"

#include "DrawingSetup.h"

namespace Cadrel {

// Also keeps the id in m_styleId, which therefore holds the last style asked for.
OdDbObjectId PXMCADDimension::GetDimStyleId(OdDbDatabase *db, const OdString &name)
{
    m_styleId = GetOrCreateDimStyle(db, name);
    return m_styleId;
}

void PXMCADDimension::WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    const OdDbObjectId style = GetDimStyleId(db, L"zyvDimStyle");
    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    const OdCmColor color = RgbColor();
    dim->setDimensionStyle(style);
    dim->setXLine1Point({m_point1.x, m_point1.y, m_point1.z});
    dim->setXLine2Point({m_point2.x, m_point2.y, m_point2.z});
    dim->setDimLinePoint({m_dimLine.x, m_dimLine.y, m_dimLine.z});
    dim->setColor(color, true);
    dim->setTextRotation(0.0);
    dim->setTextLineSpacingFactor(2.0);
    // Fixed text from the distance between the points, z included, rounded to whole units: 1234.6
    // gives "1235 mm".
    dim->setDimensionText(OdString::format(L"%1.0f mm", (m_point2 - m_point1).Length()));
    space->appendOdDbEntity(dim);
}

void PXMCADDimension::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    GetPointsExtents({{m_point1.x, m_point1.y}, {m_point2.x, m_point2.y}, {m_dimLine.x, m_dimLine.y}}, min, max);
}

void PXMCADDimension::Move(const vgx::CVec3<double> &v)
{
    m_point1 = v;
    m_point2 = v;
}

} // namespace Cadrel
