/*
 * Decides how two bodies lie to each other and builds the patches where two polyhedra are in
 * contact. GetBodyPosition goes from cheap tests to costly ones: bounding boxes, then convex
 * clipping where both bodies allow it, then kernel distance and a boolean common. PolyhedronTouch
 * works on face pairs instead, projecting opposed faces that share a plane into a 2D frame,
 * intersecting them with Clipper on an integer grid and lifting the result back to 3D.
 */
#include <vgx/CBrepBody.h>
#include <vgx/CConvexPolyhedron.h>
#include <vgx/CFacetedBody.h>
#include <vgx/CPositionJudge.h>
#include <vgx/CSolidBody.h>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopTools_ListOfShape.hxx>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace vgx {

int CPositionJudge::GetBodyPosition(const CBody *a, const CBody *b, bool exact) const
{
    try {
        const TopoDS_Shape sa = ShapeOf(a), sb = ShapeOf(b);
        if (sa.IsNull() || sb.IsNull())
            return Failed;
        Bnd_Box ba, bb;
        BRepBndLib::Add(sa, ba, false);
        BRepBndLib::Add(sb, bb, false);
        if (ba.IsVoid() || bb.IsVoid())
            return Failed;
        // Enlarging one box is enough: boxes up to the tolerance apart still meet and go on to the
        // finer tests.
        ba.Enlarge(m_tolerance);
        if (ba.IsOut(bb))
            return Apart;
        // Without exact, Touch only means that the boxes meet; the bodies themselves may be apart
        // or overlap.
        if (!exact)
            return Touch;
        // Convex planar solids: the clipped common part and the separating
        // gap answer without the general kernel.
        const auto *ba2 = dynamic_cast<const CBrepBody *>(a);
        const auto *bb2 = dynamic_cast<const CBrepBody *>(b);
        const CConvexPolyhedron *ca = ba2 ? ba2->Convex() : nullptr;
        const CConvexPolyhedron *cb = bb2 ? bb2->Convex() : nullptr;
        if (ca && cb) {
            // The tolerance serves as a volume here and as a length in the gap test. At 0.001, a
            // 10 x 10 contact sunk in by 1e-6 has volume 1e-4 and still counts as Touch.
            if (ca->Common(*cb).Volume() > m_tolerance)
                return Overlap;
            return ca->SeparatingGap(*cb) > m_tolerance ? Apart : Touch;
        }
        BRepExtrema_DistShapeShape dist(sa, sb);
        if (!dist.IsDone())
            return Failed;
        const double d = dist.Value();
        if (d > m_tolerance)
            return Apart;
        // Bodies with a gap between them share no volume.
        if (d > 1e-7)
            return Touch;
        // A distance of practically zero is found both for bodies in contact and for bodies that
        // penetrate, so only the common volume can tell them apart.
        BRepAlgoAPI_Common common;
        TopTools_ListOfShape args, tools;
        args.Append(sa);
        tools.Append(sb);
        common.SetArguments(args);
        common.SetTools(tools);
        // The arguments share their geometry with the bodies being judged, so the operation must
        // not modify them.
        common.SetNonDestructive(true);
        common.Build();
        if (!common.IsDone() || common.HasErrors())
            return Failed;
        GProp_GProps props;
        BRepGProp::VolumeProperties(common.Shape(), props);
        // The computed volume is signed by orientation, hence the absolute value.
        return std::fabs(props.Mass()) > m_tolerance ? Overlap : Touch;
    } catch (const Standard_Failure &) {
        return Failed;
    }
}

namespace {

// Clipper works on integers, so lengths are multiplied by this and rounded: 1.2344 becomes 1234.
constexpr double kGrid = 1000.0; // 1e-3 mm

// Right-handed frame on a face with x cross y equal to n, so counter-clockwise in 2D is also
// counter-clockwise about the normal.
struct FaceFrame {
    CVec3d origin, x, y, n;
};

FaceFrame frameOf(const CVec3d &origin, const CVec3d &n)
{
    FaceFrame f;
    f.origin = origin;
    f.n = n;
    // The helper must not be nearly parallel to n, or the cross product would vanish. For n =
    // (0,0,1) it is (1,0,0), giving x = (0,-1,0) and y = (1,0,0).
    const CVec3d helper = std::fabs(n.z) < 0.9 ? CVec3d(0, 0, 1) : CVec3d(1, 0, 0);
    f.x = helper.Cross(n).Normalized();
    f.y = n.Cross(f.x);
    return f;
}

ClipperLib::Path project(const FaceFrame &f, const std::vector<CVec3d> &vs, const std::vector<uint32_t> &face)
{
    ClipperLib::Path path;
    for (uint32_t i : face) {
        const CVec3d d = vs[i] - f.origin;
        path.emplace_back(ClipperLib::cInt(std::llround(d.Dot(f.x) * kGrid)),
                          ClipperLib::cInt(std::llround(d.Dot(f.y) * kGrid)));
    }
    return path;
}

CBox3d faceBox(const std::vector<CVec3d> &vs, const std::vector<uint32_t> &face)
{
    CBox3d box;
    for (uint32_t i : face)
        box.AddPoint(vs[i]);
    return box;
}

// Has to pass before faceBox, project or the frame origin is used, as those index the vertices
// without a check.
bool validFace(const std::vector<CVec3d> &vs, const std::vector<uint32_t> &face)
{
    if (face.size() < 3)
        return false;
    for (uint32_t i : face)
        if (i >= vs.size())
            return false;
    return true;
}

} // namespace

// Returns the contact patches as faces lying on the planes of a and wound about its normals, with
// separate vertices for each patch, or null when there are none.
CPolyhedronBody *PolyhedronTouch(const CPolyhedronBody *a, const CPolyhedronBody *b, double tolerance)
{
    if (!a || !b)
        return nullptr;
    const auto &va = a->Vertices(), &vb = b->Vertices();
    const auto &fa = a->Faces(), &fb = b->Faces();
    const CFacetedBody pa(va, fa), pb(vb, fb);
    std::vector<CVec3d> outV;
    std::vector<std::vector<uint32_t>> outF;
    // Faces lying against each other turn their normals within this angle.
    const double oppose = -std::cos(1e-3);
    for (size_t i = 0; i < fa.size(); ++i) {
        if (!validFace(va, fa[i]))
            continue;
        const CVec3d na = pa.FaceNormal(i);
        if (na.SquaredLength() == 0)
            continue;
        CBox3d boxA = faceBox(va, fa[i]);
        boxA.m_min -= CVec3d(tolerance, tolerance, tolerance);
        boxA.m_max += CVec3d(tolerance, tolerance, tolerance);
        const FaceFrame frame = frameOf(va[fa[i][0]], na);
        ClipperLib::Path pathA;
        for (size_t j = 0; j < fb.size(); ++j) {
            if (!validFace(vb, fb[j]))
                continue;
            const CVec3d nb = pb.FaceNormal(j);
            // A degenerate face of b has a zero normal, so its dot product is 0 and it is dropped
            // here as well.
            if (!(na.Dot(nb) < oppose) || !boxA.Intersects(faceBox(vb, fb[j])))
                continue;
            bool near = true;
            // Opposed normals only show that the planes are parallel; each vertex of b's face must
            // also lie within the tolerance of a's plane.
            for (uint32_t k : fb[j])
                if (std::fabs((vb[k] - frame.origin).Dot(na)) > tolerance) {
                    near = false;
                    break;
                }
            if (!near)
                continue;
            // Projected only when a first candidate turns up, then reused for the remaining faces
            // of b.
            if (pathA.empty()) {
                pathA = project(frame, va, fa[i]);
                if (!ClipperLib::Orientation(pathA))
                    ClipperLib::ReversePath(pathA);
            }
            ClipperLib::Path pathB = project(frame, vb, fb[j]);
            // Opposed normals make b's face run clockwise in a's frame, so it is normally turned
            // here to match pathA.
            if (!ClipperLib::Orientation(pathB))
                ClipperLib::ReversePath(pathB);
            ClipperLib::Clipper clipper;
            clipper.AddPath(pathA, ClipperLib::ptSubject, true);
            clipper.AddPath(pathB, ClipperLib::ptClip, true);
            ClipperLib::Paths common;
            clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            for (const auto &path : common) {
                // The area is in grid units, so 1.0 is a patch of 0.001 by 0.001; faces that meet
                // only along an edge or corner leave nothing larger.
                if (path.size() < 3 || std::fabs(ClipperLib::Area(path)) < 1.0)
                    continue;
                std::vector<uint32_t> face;
                // Counter-clockwise about the first body's outward normal.
                const bool ccw = ClipperLib::Orientation(path);
                for (size_t p = 0; p < path.size(); ++p) {
                    const auto &q = path[ccw ? p : path.size() - 1 - p];
                    face.push_back(uint32_t(outV.size()));
                    // Scales back, so 1500 becomes 1.5, and puts the point on a's plane, dropping
                    // any small offset of b.
                    outV.push_back(frame.origin + frame.x * (double(q.X) / kGrid) + frame.y * (double(q.Y) / kGrid));
                }
                outF.push_back(std::move(face));
            }
        }
    }
    if (outF.empty())
        return nullptr;
    return new CFacetedBody(std::move(outV), std::move(outF));
}

} // namespace vgx
