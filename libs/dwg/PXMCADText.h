#pragma once
#include "PXMCADEntity.h"

namespace Cadrel {

// Single-line text, centred on its position, width factor 2.
class CADREL_EXPORT PXMCADText : public PXMCADEntity
{
public:
    void WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space) override;
    void GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const override;
    // The vector becomes the position.
    void Move(const vgx::CVec3<double> &v) override;

    vgx::CVec3<double> m_position;
    OdString m_text;
    double m_height = 100.0;
};

} // namespace Cadrel
