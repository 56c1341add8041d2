#pragma once
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

#include <vector>

namespace vgx {
class CPrimitiveRenderable;
}

// Line segments drawn over the model without lighting (box wires, orbit
// circles). Its users add it under the scene's root as a temporary node.
class CRubberPolyline : public vgx::CVisualNode
{
public:
    CRubberPolyline();

    // closed: the loop p[i] to p[i+1 mod n]; open: the points taken
    // pairwise as segments. Shows the node.
    void setPoints(const std::vector<vgx::CVec3f> &points, bool dashed, const vgx::CColor &colour, bool closed);
    vgx::CPrimitiveRenderable *renderable() const { return m_renderable.get(); }
    int segmentCount() const;

protected:
    ~CRubberPolyline() override;

private:
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_renderable;
};
