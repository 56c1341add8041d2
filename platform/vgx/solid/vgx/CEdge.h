#pragma once
#include <vgx/CCurve3d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include <TopoDS_Edge.hxx>

namespace vgx {

// The curve of a kernel edge, bounded by the edge's vertices.
class CBrepCurve3d : public CCurve3d {
public:
    explicit CBrepCurve3d(const TopoDS_Edge &edge);
    int GetType() const override { return GEOM_BREP_CURVE; }
    CGeometry *Clone() const override { return new CBrepCurve3d(*this); }
    bool Transform(const CMatrix4d &m) override;
    bool GetBoundingBox(CBox3d &box, bool exact = true) const override;

    double StartT() const override { return m_t0; }
    double EndT() const override { return m_t1; }
    CVec3d GetPoint(double t) const override;
    double Length() const override;
    const TopoDS_Edge &Edge() const { return m_edge; }

    static constexpr int GEOM_BREP_CURVE = 1507;

private:
    void bind();
    TopoDS_Edge m_edge;
    double m_t0 = 0, m_t1 = 0;
    // The end points and whether the curve is a straight line, kept from
    // binding: the ends are asked for far more often than inner points.
    CVec3d m_p0, m_p1;
    bool m_line = false;
};

// One edge of a boundary representation.
class CEdge : public CReferenced {
public:
    explicit CEdge(const TopoDS_Edge &edge) : m_edge(edge) {}
    // The edge's curve (a new object).
    CRefPtr<CCurve3d> Curve() const { return CRefPtr<CCurve3d>(new CBrepCurve3d(m_edge)); }
    const TopoDS_Edge &Edge() const { return m_edge; }

private:
    TopoDS_Edge m_edge;
};

} // namespace vgx
