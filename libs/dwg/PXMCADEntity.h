#pragma once
#include "CadrelExport.h"

#include <OdDbDatabase.h>
#include <vgx/CColor.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <vector>

namespace Cadrel {

// A short-lived drawing primitive: carries geometry, colour and text in the
// program's own types and writes itself as entities into a block.
class CADREL_EXPORT PXMCADEntity
{
public:
    virtual ~PXMCADEntity();
    virtual void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space);
    virtual void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const;
    virtual void Move(const vgx::CVec3<double> &v);

    vgx::CColor m_color{255, 255, 255, 255};
    double m_lineWidth = 0.0;
    int32_t m_attachment = 5;
    OdDbObjectId m_styleId;
    OdString m_linetypeName;

protected:
    // Colour, visibility and the graphics flag of a freshly written entity.
    void Finish(OdDbEntity *entity) const;
    OdCmColor RgbColor() const;
};

// Widens min and max over the points; an empty list leaves them untouched.
CADREL_EXPORT void GetPointsExtents(const std::vector<vgx::CVec2<double>> &points, vgx::CVec2<double> &min,
                                    vgx::CVec2<double> &max);

} // namespace Cadrel
