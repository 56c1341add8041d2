/*
 * Wraps an Open CASCADE edge as a parametric curve and gives a B-rep body lazy access to its
 * faces, edges and convex form. CBrepCurve3d keeps end points, end parameters and a straight-line
 * flag beside the edge, so bind() has to run whenever the edge is replaced. CBrepBody answers
 * counts, edge lookups and convexity through topology(), which fills one cached record on first
 * use. Transform drops that record together with the old shape.
 */
#include <vgx/CBrepBody.h>
#include <vgx/CConvexPolyhedron.h>
#include <vgx/CEdge.h>

#include <BRepAdaptor_Curve.hxx>
#include <Geom_Line.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

namespace vgx {

CBrepCurve3d::CBrepCurve3d(const TopoDS_Edge &edge) : m_edge(edge)
{
    bind();
}

void CBrepCurve3d::bind()
{
    // Clearing the cached values first means a null edge, or one without a 3D curve, leaves zeros
    // and not the previous edge's data.
    m_t0 = m_t1 = 0;
    m_line = false;
    m_p0 = m_p1 = CVec3d();
    if (m_edge.IsNull())
        return;
    try {
        if (BRep_Tool::Degenerated(m_edge)) {
            const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(m_edge));
            m_p0 = m_p1 = {p.X(), p.Y(), p.Z()};
            return;
        }
        double first = 0, last = 0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(m_edge, first, last);
        if (curve.IsNull())
            return;
        // The curve's own parameters and the vertices at their ends.
        m_t0 = first;
        m_t1 = last;
        // Passing false ignores the edge's orientation, so the vertices pair with the parameters
        // first and last even when the edge is reversed.
        const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(m_edge, false));
        const gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(m_edge, false));
        m_p0 = {a.X(), a.Y(), a.Z()};
        m_p1 = {b.X(), b.Y(), b.Z()};
        m_line = curve->DynamicType() == STANDARD_TYPE(Geom_Line);
    } catch (const Standard_Failure &) {
        m_t0 = m_t1 = 0;
    }
}

CVec3d CBrepCurve3d::GetPoint(double t) const
{
    if (m_edge.IsNull())
        return {};
    // End parameters return the stored vertex points exactly, since evaluating the curve there may
    // differ from the vertex by its tolerance.
    if (t == m_t0)
        return m_p0;
    if (t == m_t1)
        return m_p1;
    // Linear interpolation spares the kernel call: with m_t0 = 2 and m_t1 = 6, t = 3 gives the
    // point a quarter of the way along.
    if (m_line && m_t1 != m_t0)
        return m_p0 + (m_p1 - m_p0) * ((t - m_t0) / (m_t1 - m_t0));
    try {
        if (BRep_Tool::Degenerated(m_edge)) {
            const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(m_edge));
            return {p.X(), p.Y(), p.Z()};
        }
        const gp_Pnt p = BRepAdaptor_Curve(m_edge).Value(t);
        return {p.X(), p.Y(), p.Z()};
    } catch (const Standard_Failure &) {
        return {};
    }
}

double CBrepCurve3d::Length() const
{
    if (m_edge.IsNull() || BRep_Tool::Degenerated(m_edge))
        return 0;
    if (m_line)
        return (m_p1 - m_p0).Length();
    try {
        BRepAdaptor_Curve c(m_edge);
        return GCPnts_AbscissaPoint::Length(c, m_t0, m_t1);
    } catch (const Standard_Failure &) {
        return 0;
    }
}

bool CBrepCurve3d::Transform(const CMatrix4d &m)
{
    const TopoDS_Shape moved = TransformShape(m_edge, m);
    // On failure the old edge and its cached values stay as they were.
    if (moved.IsNull() || moved.ShapeType() != TopAbs_EDGE)
        return false;
    m_edge = TopoDS::Edge(moved);
    bind();
    return true;
}

bool CBrepCurve3d::GetBoundingBox(CBox3d &box, bool) const
{
    if (m_edge.IsNull())
        return false;
    Bnd_Box b;
    BRepBndLib::Add(m_edge, b, false);
    if (b.IsVoid())
        return false;
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    box.AddPoint({x0, y0, z0});
    box.AddPoint({x1, y1, z1});
    return true;
}

// The indexed maps hold a shared edge once, so a box has 12 edges here although its faces refer to
// 24.
struct CBrepBody::Topology {
    TopTools_IndexedMapOfShape faces, edges;
    bool convexKnown = false, convex = false;
    CConvexPolyhedron hull;
};

const CBrepBody::Topology &CBrepBody::topology() const
{
    if (!m_topology) {
        auto t = std::make_shared<Topology>();
        if (!m_shape.IsNull()) {
            TopExp::MapShapes(m_shape, TopAbs_FACE, t->faces);
            TopExp::MapShapes(m_shape, TopAbs_EDGE, t->edges);
        }
        m_topology = t;
    }
    return *m_topology;
}

bool CBrepBody::Transform(const CMatrix4d &m)
{
    if (m.IsIdentity())
        return true;
    const TopoDS_Shape moved = TransformShape(m_shape, m);
    if (moved.IsNull())
        return false;
    m_shape = moved;
    // The maps and the hull describe the old shape; the next query rebuilds them from the new one.
    m_topology.reset();
    return true;
}

const CConvexPolyhedron *CBrepBody::Convex() const
{
    const Topology &t = topology();
    auto &m = const_cast<Topology &>(t);
    // convexKnown is set for a negative result too, so a non-convex shape is tested only once
    // until the next Transform.
    if (!m.convexKnown) {
        m.convex = CConvexPolyhedron::FromShape(m_shape, m.hull);
        m.convexKnown = true;
    }
    return t.convex ? &t.hull : nullptr;
}

int CBrepBody::FaceCount() const
{
    return topology().faces.Extent();
}

int CBrepBody::EdgeCount() const
{
    return topology().edges.Extent();
}

CRefPtr<CEdge> CBrepBody::GetEdge(int index) const
{
    const Topology &t = topology();
    if (index < 0 || index >= t.edges.Extent())
        return {};
    // Callers count from 0 and the map from 1, so index 0 reads entry 1.
    return CRefPtr<CEdge>(new CEdge(TopoDS::Edge(t.edges(index + 1))));
}

} // namespace vgx
