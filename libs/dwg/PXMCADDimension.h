#pragma once
#include "PXMCADEntity.h"

namespace Cadrel {

// Aligned dimension labelled "<length> mm", style "zyvDimStyle".
class CADREL_EXPORT PXMCADDimension : public PXMCADEntity
{
public:
    PXMCADDimension() = default;
    PXMCADDimension(const vgx::CVec3<double> &p1, const vgx::CVec3<double> &p2, const vgx::CVec3<double> &dimLine)
        : m_point1(p1), m_point2(p2), m_dimLine(dimLine)
    {
    }
    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;
    // Both measured points become the vector; the dimension-line point stays.
    void Move(const vgx::CVec3<double> &v) override;
    OdDbObjectId GetDimStyleId(OdDbDatabase *db, const OdString &name);

    vgx::CVec3<double> m_point1, m_point2, m_dimLine;
};

} // namespace Cadrel
