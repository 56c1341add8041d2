/*
 * Builds the boundary shapes of four parametric solids (box, upright cylinder, extruded profile,
 * parallelepiped) with the Open CASCADE kernel, and the plan outlines of the first three. Each
 * MakeShape works in the body's own frame and answers a null shape for sizes that are not
 * positive. The plan outlines need no kernel shape: they are computed from the same defining
 * fields and appended to the caller's loops, with curves cut into chords. In the extrusion,
 * makeWire turns each profile loop into a wire, wires become faces with holes, and faces become
 * prisms.
 */
#include <vgx/CBoxBody.h>
#include <vgx/CCuboidBody.h>
#include <vgx/CCylinderSolid.h>
#include <vgx/CExtrusionBody.h>
#include <vgx/CLine2d.h>

#include <BRep_Builder.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <memory>
#include <vector>

namespace vgx {

TopoDS_Shape CBoxBody::MakeShape() const
{
    // Negated "greater than" tests also refuse a NaN size, which a plain "<= 0" would let through.
    if (!(m_size.x > 0 && m_size.y > 0 && m_size.z > 0))
        return {};
    const gp_Pnt a(m_corner.x, m_corner.y, m_corner.z);
    const gp_Pnt b(m_corner.x + m_size.x, m_corner.y + m_size.y, m_corner.z + m_size.z);
    return BRepPrimAPI_MakeBox(a, b).Shape();
}

bool CBoxBody::GetBoundingBox(CBox3d &box, bool) const
{
    if (!(m_size.x > 0 && m_size.y > 0 && m_size.z > 0))
        return false;
    const CBox3d own(m_corner, m_corner + m_size);
    // Reached only for a positive size, so an empty body leaves the caller's box untouched.
    box.AddBox(Placement().IsIdentity() ? own : own.Transformed(Placement()));
    return true;
}

bool CBoxBody::PlanProfile(std::vector<std::vector<CVec2d>> &loops, double, double) const
{
    if (!(m_size.x > 0 && m_size.y > 0 && m_size.z > 0))
        return true; // no solid, no outline
    const double x0 = m_corner.x, y0 = m_corner.y, x1 = x0 + m_size.x, y1 = y0 + m_size.y;
    // Counter-clockwise, without repeating the first point: corner (1, 2) and size (3, 4) give (1,
    // 2), (4, 2), (4, 6), (1, 6).
    loops.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    return true;
}

bool CCylinderSolid::PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                                 double angleTolerance) const
{
    if (!(m_radius > 0 && m_height > 0))
        return true;
    // At least three chords, since fewer points would enclose no area.
    const int n = std::max(3, CurveSegments(2 * M_PI, m_radius, lengthTolerance, angleTolerance));
    std::vector<CVec2d> circle;
    for (int i = 0; i < n; ++i) {
        // Stops one step short of the full turn because the loop closes by itself: n = 4 gives 0,
        // 90, 180 and 270 degrees.
        const double a = 2 * M_PI * i / n;
        circle.emplace_back(m_base.x + m_radius * std::cos(a), m_base.y + m_radius * std::sin(a));
    }
    loops.push_back(std::move(circle));
    return true;
}

bool CExtrusionBody::PlanProfile(std::vector<std::vector<CVec2d>> &loops, double lengthTolerance,
                                 double angleTolerance) const
{
    if (!m_profile || !(m_height > 0))
        return true;
    for (int i = 0; i < m_profile->LoopCount(); ++i) {
        const CLoop &loop = *m_profile->GetLoop(i);
        std::vector<CVec2d> points;
        for (int k = 0; k < loop.CoedgeCount(); ++k) {
            const CCurve2d *c = loop.GetCoedge(k)->Curve();
            int n = 1;
            if (c->GetType() != GEOM_LINE2D) {
                // Radius from the curvature at the middle: |d1|^2 / |d1 x d2|
                // approximated by the chord and the curve's length.
                const double len = c->Length();
                const CVec2d a = c->StartPoint(), b = c->EndPoint(), m = c->GetPoint((c->StartT() + c->EndT()) / 2);
                const double ab = (b - a).Length(), am = (m - a).Length(), bm = (b - m).Length();
                const double cross = std::fabs((m.x - a.x) * (b.y - a.y) - (m.y - a.y) * (b.x - a.x));
                // Circumradius of the triangle start, middle, end: the product of its sides over
                // twice cross, which is itself twice the area. A half circle from (1, 0) over (0,
                // 1) to (-1, 0) has sides 2, 1.414 and 1.414 and cross 2, so the radius is 4 / 4 =
                // 1 and the sweep pi. Points in one line give radius 0 and a single chord.
                const double radius = cross > 1e-12 ? ab * am * bm / (2 * cross) : 0;
                const double sweep = radius > 0 ? len / radius : 0;
                n = radius > 0 ? CurveSegments(sweep, radius, lengthTolerance, angleTolerance) : 1;
            }
            // The end point is left to the next coedge, which starts there; adding it here would
            // double the joint.
            for (int s = 0; s < n; ++s)
                points.push_back(c->GetPoint(c->StartT() + (c->EndT() - c->StartT()) * s / n));
        }
        if (points.size() >= 3)
            loops.push_back(std::move(points));
    }
    return true;
}

TopoDS_Shape CCylinderSolid::MakeShape() const
{
    if (!(m_radius > 0 && m_height > 0))
        return {};
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(m_base.x, m_base.y, m_base.z), gp_Dir(0, 0, 1)), m_radius,
                                    m_height)
        .Shape();
}

namespace {

// A closed wire of the loop's curves at height z; arcs through their
// middle point.
bool makeWire(const CLoop &loop, double z, TopoDS_Wire &wire)
{
    BRepBuilderAPI_MakeWire mw;
    for (int i = 0; i < loop.CoedgeCount(); ++i) {
        const CCurve2d *c = loop.GetCoedge(i)->Curve();
        const CVec2d a = c->StartPoint(), b = c->EndPoint();
        const gp_Pnt p(a.x, a.y, z), q(b.x, b.y, z);
        // The kernel makes no straight edge between coincident points, so a coedge whose ends meet
        // is passed over.
        if (p.Distance(q) < 1e-7)
            continue;
        if (c->GetType() == GEOM_LINE2D) {
            mw.Add(BRepBuilderAPI_MakeEdge(p, q).Edge());
        } else {
            const CVec2d m = c->GetPoint((c->StartT() + c->EndT()) / 2);
            GC_MakeArcOfCircle arc(p, gp_Pnt(m.x, m.y, z), q);
            // No circle passes through three points in one line, so a curve that flat becomes a
            // straight edge.
            if (!arc.IsDone())
                mw.Add(BRepBuilderAPI_MakeEdge(p, q).Edge());
            else
                mw.Add(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
        }
        // An edge that does not connect to the wire so far leaves the maker not done, and the
        // whole loop is given up.
        if (!mw.IsDone())
            return false;
    }
    // Also the way out for a loop without coedges, or with all of them skipped.
    if (!mw.IsDone())
        return false;
    wire = mw.Wire();
    return true;
}

} // namespace

TopoDS_Shape CExtrusionBody::MakeShape() const
{
    if (!m_profile || !(m_height > 0))
        return {};
    try {
        // Loops by their signed area: outer loops (positive) take the holes
        // that follow them.
        std::vector<TopoDS_Face> faces;
        // The face that takes holes at the moment. The makers sit behind unique_ptr, so the vector
        // can grow without invalidating this pointer.
        BRepBuilderAPI_MakeFace *current = nullptr;
        std::vector<std::unique_ptr<BRepBuilderAPI_MakeFace>> makers;
        for (int i = 0; i < m_profile->LoopCount(); ++i) {
            const CLoop &loop = *m_profile->GetLoop(i);
            TopoDS_Wire w;
            if (!makeWire(loop, m_baseZ, w))
                continue;
            // Areas 10, -2 and 5 give two faces, the first with one hole. The first usable loop
            // starts a face whatever its sign, as there is none to cut yet.
            if (loop.Area() >= 0 || !current) {
                makers.push_back(std::make_unique<BRepBuilderAPI_MakeFace>(w, true));
                current = makers.back().get();
            } else {
                current->Add(w);
            }
        }
        BRep_Builder builder;
        TopoDS_Compound all;
        builder.MakeCompound(all);
        int count = 0;
        TopoDS_Shape single;
        for (auto &maker : makers) {
            if (!maker->IsDone())
                continue;
            ShapeFix_Face fix(maker->Face());
            // Outer and hole wires must run in opposite senses to bound the right region, so this
            // is settled before the prism is swept.
            fix.FixOrientation();
            fix.Perform();
            single = BRepPrimAPI_MakePrism(fix.Face(), gp_Vec(0, 0, m_height)).Shape();
            builder.Add(all, single);
            ++count;
        }
        if (count == 0)
            return {};
        // A lone prism is returned bare, so that it is not wrapped in a compound of one.
        return count == 1 ? single : TopoDS_Shape(all);
    } catch (const Standard_Failure &) {
        return {};
    }
}

} // namespace vgx

namespace vgx {

CCuboidBody::CCuboidBody(const CCoord3 &frame, double lx, double ly, double lz)
    : m_frame(frame.origin, frame.xAxis.Normalized(), frame.yAxis.Normalized(), frame.zAxis.Normalized()),
      m_lx(lx), m_ly(ly), m_lz(lz)
{
}

TopoDS_Shape CCuboidBody::MakeShape() const
{
    if (!(m_lx > 0 && m_ly > 0 && m_lz > 0))
        return {};
    CVec3d o = m_frame.origin, x = m_frame.xAxis * m_lx, y = m_frame.yAxis * m_ly, z = m_frame.zAxis * m_lz;
    // Signed volume of the parallelepiped: near zero when the axes lie in one plane, negative for
    // a left-handed frame.
    const double triple = x.Cross(y).Dot(z);
    if (!(std::fabs(triple) > 1e-12))
        return {};
    // A left-handed frame sweeps the base the other way: start from the
    // far side so that the solid faces outwards.
    if (triple < 0) {
        // The same space is filled from the other end: with z = (0, 0, -2) under x and y of the
        // usual sense, the base moves to -2 and is swept by +2.
        o = o + z;
        z = -z;
    }
    try {
        const auto p = [](const CVec3d &v) { return gp_Pnt(v.x, v.y, v.z); };
        BRepBuilderAPI_MakePolygon base(p(o), p(o + x), p(o + x + y), p(o + y), true);
        BRepBuilderAPI_MakeFace face(base.Wire(), true);
        if (!face.IsDone())
            return {};
        return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(z.x, z.y, z.z)).Shape();
    } catch (const Standard_Failure &) {
        return {};
    }
}

} // namespace vgx
