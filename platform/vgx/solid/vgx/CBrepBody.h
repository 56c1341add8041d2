#pragma once
#include <vgx/CSolidBody.h>

namespace vgx {

// A body given by its boundary representation.
class CBrepBody : public CSolidBody {
public:
    explicit CBrepBody(const TopoDS_Shape &shape) : m_shape(shape) {}
    int GetType() const override { return GEOM_BREP_BODY; }
    CGeometry *Clone() const override { return new CBrepBody(*this); }

protected:
    TopoDS_Shape MakeShape() const override { return m_shape; }

private:
    TopoDS_Shape m_shape;
};

} // namespace vgx
