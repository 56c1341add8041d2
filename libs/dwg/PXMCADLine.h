/*
 * Straight segment between two points, used by the outline, leader and table code to draw single
 * lines.
 */
#pragma once
#include "PXMCADEntity.h"

namespace Cadrel {

class CADREL_EXPORT PXMCADLine : public PXMCADEntity
{
public:
    PXMCADLine() = default;
    PXMCADLine(const vgx::CVec3<double> &start, const vgx::CVec3<double> &end) : m_start(start), m_end(end) {}
    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;
    // Shifts both points.
    void Move(const vgx::CVec3<double> &v) override;

    // Copied into the entity on writing; later changes do not reach it.
    vgx::CVec3<double> m_start, m_end;
};

} // namespace Cadrel
