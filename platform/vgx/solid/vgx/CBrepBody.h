#pragma once
#include <vgx/CEdge.h>
#include <vgx/CSolidBody.h>

#include <memory>

namespace vgx {

// A body given by its boundary representation. Its faces and edges are
// counted and listed in the kernel's map order (each shared edge once).
class CBrepBody : public CSolidBody {
public:
    explicit CBrepBody(const TopoDS_Shape &shape) : m_shape(shape) {}
    CBrepBody(const CBrepBody &other) : CSolidBody(other), m_shape(other.m_shape) {}
    int GetType() const override { return GEOM_BREP_BODY; }
    CGeometry *Clone() const override { return new CBrepBody(*this); }
    bool Transform(const CMatrix4d &m) override;

    int FaceCount() const;
    int EdgeCount() const;
    // Edge at an index below EdgeCount (a new object), else null.
    CRefPtr<CEdge> GetEdge(int index) const;
    // The convex form when the body is one convex solid of planar faces,
    // else null; computed once.
    const struct CConvexPolyhedron *Convex() const;
    // The shape as held (placement applied).
    const TopoDS_Shape &Shape() const { return m_shape; }

protected:
    TopoDS_Shape MakeShape() const override { return m_shape; }

private:
    struct Topology;
    const Topology &topology() const;

    TopoDS_Shape m_shape;
    mutable std::shared_ptr<const Topology> m_topology;
};

} // namespace vgx
