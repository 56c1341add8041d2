#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

namespace vgx {
class CPrimitiveRenderable;
}

// Dashed red vertical line the dimension commands show under a picked
// point; drawn over everything.
class CCylinderNode : public vgx::CVisualNode
{
public:
    CCylinderNode();

    // The line from the base point up by the height (the radius is not
    // drawn).
    void setVerticalLine(const vgx::CVec3f &base, float radius, float height);
    vgx::CPrimitiveRenderable *renderable() const { return m_renderable.get(); }

protected:
    ~CCylinderNode() override;

private:
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_renderable;
};
