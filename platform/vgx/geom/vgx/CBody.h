#pragma once
#include <vgx/CGeometry.h>

namespace vgx {

// Solid body; the concrete kinds mesh themselves.
class CBody : public CGeometry {
protected:
    ~CBody() override = default;
};

} // namespace vgx
