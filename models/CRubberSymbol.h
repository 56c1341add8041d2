#pragma once
// A line drawn over the scene (no depth test, no lighting, no clipping):
// the rubber band from a fixed point to the mouse.
#include <vgx/CColor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

class CRubberSymbol : public vgx::CVisualNode
{
public:
    CRubberSymbol();

    // Sets both ends and the colour, dashed (stipple 0xE007) or solid, and
    // shows the line.
    void setLine(const vgx::CVec3f &start, const vgx::CVec3f &end, bool dashed, const vgx::CColor &colour);
    vgx::CPrimitiveRenderable *line() const { return m_line.get(); }

protected:
    ~CRubberSymbol() override = default;

private:
    vgx::CRefPtr<vgx::CPrimitiveRenderable> m_line;
};
