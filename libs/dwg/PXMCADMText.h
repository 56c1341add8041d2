#pragma once
#include "PXMCADEntity.h"

#include <string>

namespace Cadrel {

// Multi-line text; its style is "zyvTextStyle".
class CADREL_EXPORT PXMCADMText : public PXMCADEntity
{
public:
    PXMCADMText(const vgx::CVec3<double> &location, const std::wstring &text);
    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;
    // The vector becomes the location.
    void Move(const vgx::CVec3<double> &v) override;

    void SetLocation(const vgx::CVec3<double> &p) { m_location = p; }
    void SetTextHeight(double h) { m_height = h; }
    // Corners of the text as the database places it: top left, top right,
    // bottom left, bottom right.
    void GetBoundingPoints(OdDbDatabase *db, OdGePoint3dArray &points) const;

    vgx::CVec3<double> m_location;
    double m_width = 100.0;
    double m_height = 50.0;
    OdString m_contents;
};

// A new multi-line text in no block yet.
CADREL_EXPORT OdDbMTextPtr CreateMTextEntity(OdDbDatabase *db, const OdString &contents, const OdGePoint3d &location,
                                             double width, double height, int attachment, const OdCmColor &color);

} // namespace Cadrel
