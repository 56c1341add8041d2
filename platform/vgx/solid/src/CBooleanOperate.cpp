/*
 * Combines two bodies by intersection, union or difference, and cuts a body or shell in two by a
 * plane, mainly with Open CASCADE's boolean algorithms. Operations that go through run pass its
 * shape to result, which decides whether it counts and wraps it in a new body. Intersect has two
 * more routes: direct clipping for two convex polyhedra, and section curves when the mode or the
 * operands rule out a solid answer. Both splits share one helper and differ in the kind of piece
 * they sort. A modelling failure ends as a null body, or as false with both outputs empty.
 */
#include <vgx/CBooleanOperate.h>
#include <vgx/CBrepBody.h>
#include <vgx/CConvexPolyhedron.h>

#include <BOPAlgo_Options.hxx>
#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Pln.hxx>

#include <cmath>

namespace vgx {

CBooleanOperate::CBooleanOperate(bool keepNonSolids, bool unifyFaces, bool parallel, bool checkArgs)
    : m_keepNonSolids(keepNonSolids), m_unifyFaces(unifyFaces), m_parallel(parallel), m_checkArgs(checkArgs)
{
}

namespace {

// The explorer searches at every depth, so a shape made of one solid also counts as having faces
// and edges.
bool hasAny(const TopoDS_Shape &s, TopAbs_ShapeEnum kind)
{
    return !s.IsNull() && TopExp_Explorer(s, kind).More();
}

// A compound that merely contains a solid passes too.
bool isSolid(const TopoDS_Shape &s)
{
    return hasAny(s, TopAbs_SOLID);
}

// Runs one two-operand algorithm; a null operand or a reported error gives a null shape, which
// result turns into a null body.
template <typename Op>
TopoDS_Shape run(const TopoDS_Shape &a, const TopoDS_Shape &b, double fuzzy, bool parallel, bool check)
{
    if (a.IsNull() || b.IsNull())
        return {};
    Op op;
    TopTools_ListOfShape args, tools;
    args.Append(a);
    tools.Append(b);
    op.SetArguments(args);
    op.SetTools(tools);
    op.SetFuzzyValue(fuzzy);
    op.SetRunParallel(parallel);
    // The operands share their geometry with the bodies they came from, so the algorithm must not
    // modify them.
    op.SetNonDestructive(true);
    op.SetCheckInverted(check);
    op.Build();
    if (!op.IsDone() || op.HasErrors())
        return {};
    return op.Shape();
}

// The needed kind is a minimum, not a filter: when it is found, the whole shape goes into the
// body, loose faces or edges included.
CBody *result(TopoDS_Shape shape, bool unify, TopAbs_ShapeEnum needed)
{
    if (!hasAny(shape, needed))
        return nullptr;
    // Merges neighbouring faces on the same surface, and edges on the same curve, that the
    // operation left split. An edge-only result has nothing to merge.
    if (unify && hasAny(shape, TopAbs_FACE)) {
        ShapeUpgrade_UnifySameDomain u(shape, true, true, false);
        u.Build();
        shape = u.Shape();
    }
    return new CBrepBody(shape);
}

} // namespace

// Mode 0 asks for the common volume; another mode always gives the curves where the two boundaries
// meet.
CBody *CBooleanOperate::Intersect(const CBody *a, const CBody *b, int mode) const
{
    try {
        const auto *ba = dynamic_cast<const CBrepBody *>(a);
        const auto *bb = dynamic_cast<const CBrepBody *>(b);
        const CConvexPolyhedron *ca = ba ? ba->Convex() : nullptr;
        const CConvexPolyhedron *cb = bb ? bb->Convex() : nullptr;
        if (mode == 0 && ca && cb) {
            // Two convex planar solids: one clipped by the other's planes.
            const CConvexPolyhedron common = ca->Common(*cb);
            // Written as a negation so that a NaN volume is rejected along with zero; bodies that
            // only touch have no common volume here.
            if (common.IsEmpty() || !(common.Volume() > 0))
                return nullptr;
            const TopoDS_Shape s = common.ToShape();
            return s.IsNull() ? nullptr : new CBrepBody(s);
        }
        const TopoDS_Shape sa = ShapeOf(a), sb = ShapeOf(b);
        // A null shape is not a solid either, so it also goes this way and comes back as null.
        if (mode != 0 || !isSolid(sa) || !isSolid(sb))
            return ShellIntersectShell(a, b);
        const TopoDS_Shape s = run<BRepAlgoAPI_Common>(sa, sb, m_epsilon, m_parallel, m_checkArgs);
        return result(s, m_unifyFaces, m_keepNonSolids ? TopAbs_EDGE : TopAbs_SOLID);
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

CBody *CBooleanOperate::Unite(const CBody *a, const CBody *b) const
{
    try {
        const TopoDS_Shape s = run<BRepAlgoAPI_Fuse>(ShapeOf(a), ShapeOf(b), m_epsilon, m_parallel, m_checkArgs);
        return result(s, m_unifyFaces, m_keepNonSolids ? TopAbs_FACE : TopAbs_SOLID);
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

CBody *CBooleanOperate::Subtract(const CBody *a, const CBody *b) const
{
    try {
        const TopoDS_Shape s = run<BRepAlgoAPI_Cut>(ShapeOf(a), ShapeOf(b), m_epsilon, m_parallel, m_checkArgs);
        return result(s, m_unifyFaces, m_keepNonSolids ? TopAbs_FACE : TopAbs_SOLID);
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

// Keeps the parts of the shell inside the body. Asking only for an edge lets a shell that merely
// touches the body along a line still give a result.
CBody *CBooleanOperate::ShellIntersectBody(const CBody *shell, const CBody *body) const
{
    try {
        const TopoDS_Shape s = run<BRepAlgoAPI_Common>(ShapeOf(shell), ShapeOf(body), m_epsilon, m_parallel, m_checkArgs);
        return result(s, false, TopAbs_EDGE);
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

CBody *CBooleanOperate::ShellIntersectShell(const CBody *a, const CBody *b) const
{
    try {
        const TopoDS_Shape sa = ShapeOf(a), sb = ShapeOf(b);
        if (sa.IsNull() || sb.IsNull())
            return nullptr;
        // The false postpones the computation, because the options below have to be set before
        // Build.
        BRepAlgoAPI_Section section(sa, sb, false);
        section.SetFuzzyValue(m_epsilon);
        section.SetRunParallel(m_parallel);
        section.Approximation(true);
        section.ComputePCurveOn1(false);
        section.Build();
        if (!section.IsDone() || section.HasErrors())
            return nullptr;
        return result(section.Shape(), false, TopAbs_EDGE);
    } catch (const Standard_Failure &) {
        return nullptr;
    }
}

namespace {

// A plane face larger than the shape's box, for splitting.
TopoDS_Shape planeFace(const CPlaneCoef &plane, const TopoDS_Shape &shape)
{
    const CVec3d n = plane.Normal();
    const double len = n.Length();
    if (!(len > 0))
        return {};
    Bnd_Box box;
    BRepBndLib::Add(shape, box, false);
    if (box.IsVoid())
        return {};
    // Half the side of the face. The farthest box corner is half a diagonal from the centre, so
    // this always reaches past it: a 3 x 4 x 12 box has diagonal 13, giving a half side of 14
    // against the 6.5 needed.
    const double size = std::sqrt(box.SquareExtent()) + 1.0;
    const gp_Pln pln(plane.a, plane.b, plane.c, plane.d);
    // Centre the face on the box centre's foot point.
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt c((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    double u, v;
    {
        // Taking only the in-plane components of the vector to the box centre drops its distance
        // from the plane, which leaves the foot point in the plane's own coordinates.
        const gp_Vec d(pln.Location(), c);
        u = d.Dot(gp_Vec(pln.Position().XDirection()));
        v = d.Dot(gp_Vec(pln.Position().YDirection()));
    }
    return BRepBuilderAPI_MakeFace(pln, u - size, u + size, v - size, v + size).Shape();
}

// Cuts the shape with a large plane face and sorts the pieces into two compounds by side. True
// means both outputs are set; on false both are empty.
bool split(const TopoDS_Shape &shape, const CPlaneCoef &plane, double fuzzy, bool parallel, TopAbs_ShapeEnum piece,
           CRefPtr<CBody> &positive, CRefPtr<CBody> &negative)
{
    positive.reset();
    negative.reset();
    if (shape.IsNull())
        return false;
    const TopoDS_Shape tool = planeFace(plane, shape);
    if (tool.IsNull())
        return false;
    BRepAlgoAPI_Splitter splitter;
    TopTools_ListOfShape args, tools;
    args.Append(shape);
    tools.Append(tool);
    splitter.SetArguments(args);
    splitter.SetTools(tools);
    splitter.SetFuzzyValue(fuzzy);
    splitter.SetRunParallel(parallel);
    splitter.Build();
    if (!splitter.IsDone() || splitter.HasErrors())
        return false;
    BRep_Builder builder;
    TopoDS_Compound pos, neg;
    builder.MakeCompound(pos);
    builder.MakeCompound(neg);
    int np = 0, nn = 0;
    for (TopExp_Explorer e(splitter.Shape(), piece); e.More(); e.Next()) {
        GProp_GProps props;
        if (piece == TopAbs_SOLID)
            BRepGProp::VolumeProperties(e.Current(), props);
        else
            BRepGProp::SurfaceProperties(e.Current(), props);
        // A cut piece lies on one side of the plane, and so does its centre of mass, whatever its
        // form; testing a vertex could hit one on the cut itself, where the sign says nothing.
        const gp_Pnt g = props.CentreOfMass();
        if (plane.Evaluate({g.X(), g.Y(), g.Z()}) >= 0) {
            builder.Add(pos, e.Current());
            ++np;
        } else {
            builder.Add(neg, e.Current());
            ++nn;
        }
    }
    // Pieces on one side only mean that the plane did not divide the shape.
    if (np == 0 || nn == 0)
        return false;
    positive = CRefPtr<CBody>(new CBrepBody(pos));
    negative = CRefPtr<CBody>(new CBrepBody(neg));
    return true;
}

} // namespace

// Only solids are sorted, so loose faces of the body end up in neither half.
bool CBooleanOperate::SplitBody(const CBody *body, const CPlaneCoef &plane, CRefPtr<CBody> &positive,
                                CRefPtr<CBody> &negative) const
{
    try {
        return split(ShapeOf(body), plane, m_epsilon, m_parallel, TopAbs_SOLID, positive, negative);
    } catch (const Standard_Failure &) {
        positive.reset();
        negative.reset();
        return false;
    }
}

// Faces are sorted one by one, so each half is a compound of faces rather than a connected shell.
bool CBooleanOperate::SplitShell(const CBody *shell, const CPlaneCoef &plane, CRefPtr<CBody> &positive,
                                 CRefPtr<CBody> &negative) const
{
    try {
        return split(ShapeOf(shell), plane, m_epsilon, m_parallel, TopAbs_FACE, positive, negative);
    } catch (const Standard_Failure &) {
        positive.reset();
        negative.reset();
        return false;
    }
}

} // namespace vgx
