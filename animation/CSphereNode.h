#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CVisualNode.h>

namespace vgx {
class CPrimitiveRenderable;
}

// Purple ball marking the model vertex a dimension command snapped to.
class CSphereNode : public vgx::CVisualNode
{
public:
    CSphereNode();

    void setSphere(const vgx::CVec3f &centre, float radius);
    vgx::CPrimitiveRenderable *renderable() const { return m_renderable.get(); }

protected:
    ~CSphereNode() override;

private:
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_renderable;
};
