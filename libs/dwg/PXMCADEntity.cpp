/*
 * Base behaviour of the drawing primitives: the virtual methods do nothing, so a subclass without
 * its own version writes nothing and leaves the extents as given, while the helpers supply colour,
 * visibility and point bounds.
 */
#include "PXMCADEntity.h"

#include <limits>

namespace Cadrel {

PXMCADEntity::~PXMCADEntity() = default;

void PXMCADEntity::WriteToDatabase(OdDbDatabase *, OdDbBlockTableRecord *) {}

void PXMCADEntity::GetExtents(vgx::CVec2<double> &, vgx::CVec2<double> &) const {}

void PXMCADEntity::Move(const vgx::CVec3<double> &) {}

OdCmColor PXMCADEntity::RgbColor() const
{
    OdCmColor c;
    c.setRGB(m_color.r, m_color.g, m_color.b);
    return c;
}

void PXMCADEntity::Finish(OdDbEntity *entity) const
{
    entity->setColor(RgbColor(), true);
    entity->setVisibility(OdDb::kVisible, true);
    entity->recordGraphicsModified(false);
}

void GetPointsExtents(const std::vector<vgx::CVec2<double>> &points, vgx::CVec2<double> &min,
                      vgx::CVec2<double> &max)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Inverted bounds let the first point set all four values: (3, 5) and (1, 9) give lo (1, 5)
    // and hi (3, 9).
    vgx::CVec2<double> lo(inf, inf), hi(-inf, -inf);
    for (const auto &p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    if (!points.empty()) {
        min = lo;
        max = hi;
    }
}

} // namespace Cadrel
