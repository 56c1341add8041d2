/*
 * Supplies what solid bodies have in common: a placed B-rep, a bounding box, the transformation of
 * shapes and the segment count for curves. MakeShape gives the shape in local coordinates and
 * GetBrep applies m_placement to it, so Transform only has to update the matrix. TransformShape
 * takes the exact similarity route when the matrix allows it and falls back to a general affine
 * one.
 */
#include <vgx/CSolidBody.h>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <Bnd_Box.hxx>
#include <Standard_Failure.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

namespace vgx {

CRefPtr<CSolidBody> CSolidBody::Body() const
{
    return CRefPtr<CSolidBody>(static_cast<CSolidBody *>(Clone()));
}

bool CSolidBody::PlanProfile(std::vector<std::vector<CVec2d>> &, double, double) const
{
    return false;
}

// The length tolerance limits the gap between chord and arc, r * (1 - cos(step / 2)), which gives
// the acos formula; the smaller of the two steps wins. For a full circle with radius 10, length
// tolerance 0.1 and no angle tolerance, the step is about 0.283 and 6.283 / 0.283 = 22.2 rounds up
// to 23.
int CurveSegments(double sweep, double radius, double lengthTolerance, double angleTolerance)
{
    sweep = std::fabs(sweep);
    double step = angleTolerance > 0 ? angleTolerance : sweep;
    if (lengthTolerance > 0 && radius > lengthTolerance)
        step = std::min(step, 2 * std::acos(1 - lengthTolerance / radius));
    if (!(step > 0))
        return 1;
    // Subtracting 1e-9 keeps rounding noise from adding a segment when the sweep is an exact
    // multiple of the step.
    return std::max(1, std::min(100000, int(std::ceil(sweep / step - 1e-9))));
}

TopoDS_Shape CSolidBody::GetBrep() const
{
    const TopoDS_Shape local = MakeShape();
    if (m_placement.IsIdentity() || local.IsNull())
        return local;
    return TransformShape(local, m_placement);
}

bool CSolidBody::Transform(const CMatrix4d &m)
{
    // Points are row vectors, so multiplying on the right applies m after the existing placement.
    m_placement = m_placement * m;
    return true;
}

bool CSolidBody::GetBoundingBox(CBox3d &box, bool) const
{
    const TopoDS_Shape shape = GetBrep();
    if (shape.IsNull())
        return false;
    Bnd_Box b;
    BRepBndLib::Add(shape, b, false);
    if (b.IsVoid())
        return false;
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    box.AddPoint({x0, y0, z0});
    box.AddPoint({x1, y1, z1});
    return true;
}

namespace {

// A rigid motion with one uniform scale: the 3 x 3 part is s times an
// orthonormal matrix with a positive determinant.
bool isSimilarity(const CMatrix4d &m, double &scale)
{
    const CVec3d r0 = m.Row(0), r1 = m.Row(1), r2 = m.Row(2);
    const double s = r0.Length();
    if (!(s > 0) || m(0, 3) != 0 || m(1, 3) != 0 || m(2, 3) != 0 || m(3, 3) != 1)
        return false;
    // Dot products grow with the square of the scale and lengths with the scale itself, so the
    // limits follow suit: for s = 1000 they are 1e-3 and 1e-6.
    const double tol = 1e-9 * s * s;
    if (std::fabs(r1.Length() - s) > 1e-9 * s || std::fabs(r2.Length() - s) > 1e-9 * s)
        return false;
    if (std::fabs(r0.Dot(r1)) > tol || std::fabs(r0.Dot(r2)) > tol || std::fabs(r1.Dot(r2)) > tol)
        return false;
    // A mirror has a negative triple product and goes to the general form.
    if (r0.Cross(r1).Dot(r2) <= 0)
        return false;
    scale = s;
    return true;
}

} // namespace

TopoDS_Shape TransformShape(const TopoDS_Shape &shape, const CMatrix4d &m)
{
    // Row vectors: p' = p M, so the column form takes the transpose.
    double scale = 1;
    if (isSimilarity(m, scale)) {
        try {
            gp_Trsf t;
            // Each group of four is one row of the column form, with the translation from m's last
            // row at its end.
            t.SetValues(m(0, 0), m(1, 0), m(2, 0), m(3, 0), m(0, 1), m(1, 1), m(2, 1), m(3, 1), m(0, 2), m(1, 2),
                        m(2, 2), m(3, 2));
            return BRepBuilderAPI_Transform(shape, t, true).Shape();
        } catch (const Standard_Failure &) {
            // fall through to the general form
        }
    }
    // Handles uneven scale, shear and mirrors. This route converts geometry to B-splines, so lines
    // and planes lose their analytic types, which is why similarities are tried first.
    gp_GTrsf g;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            g.SetValue(r, c, m(c - 1, r - 1));
    g.SetTranslationPart(gp_XYZ(m(3, 0), m(3, 1), m(3, 2)));
    BRepBuilderAPI_GTransform gt(shape, g, true);
    return gt.IsDone() ? gt.Shape() : TopoDS_Shape();
}

} // namespace vgx
