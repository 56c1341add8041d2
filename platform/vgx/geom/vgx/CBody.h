#pragma once
#include <vgx/CGeometry.h>

namespace vgx {

// Solid body; the concrete kinds mesh themselves.
class CBody : public CGeometry {
public:
    // A new body with a boundary representation of this one (the caller
    // takes the reference); null when the kind has none.
    virtual CBody *CreateBrepBody() const { return nullptr; }
    // A new faceted form of this body; null when the kind has none.
    virtual CBody *CreatePolyhedronBody() const { return nullptr; }

protected:
    ~CBody() override = default;
};

} // namespace vgx
