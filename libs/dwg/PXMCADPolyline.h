#pragma once
#include "PXMCADEntity.h"

namespace Cadrel {

class CADREL_EXPORT PXMCADPolyline : public PXMCADEntity
{
public:
    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;
    // Shifts every point by x and y.
    void Move(const vgx::CVec3<double> &v) override;

    bool m_closed = false;
    std::vector<vgx::CVec2<double>> m_points;
};

} // namespace Cadrel
