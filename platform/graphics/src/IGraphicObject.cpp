/*
 * Default answers for graphic and geometry objects that do not override these calls; those
 * returned by reference are function statics, so they outlive the call.
 */
#include "IGraphicObject.h"

#include <limits>

vgx::CRefPtr<vgx::CGeometry> IGeometryObject::GetGeometry(int32_t) const
{
    return {};
}

const vgx::CMatrix4d &IGeometryObject::GetMatrix() const
{
    static const vgx::CMatrix4d identity;
    return identity;
}

const QString &IGeometryObject::GetName() const
{
    static const QString empty;
    return empty;
}

std::shared_ptr<IGeometryObject> IGraphicObject::GetGeometry(int32_t) const
{
    return {};
}

vgx::CMatrix4d IGraphicObject::GetPlacement(int) const
{
    return {};
}

const vgx::CBox3f &IGraphicObject::GetBoundingBox() const
{
    static const vgx::CBox3f empty = [] {
        // Inside out on purpose: growing it by a point at 3 gives min(inf, 3) = 3 and max(-inf, 3)
        // = 3, exactly that point.
        constexpr float inf = std::numeric_limits<float>::infinity();
        return vgx::CBox3f({inf, inf, inf}, {-inf, -inf, -inf});
    }();
    return empty;
}
