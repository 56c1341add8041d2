#pragma once
#include <vgx/CColor.h>
#include <vgx/CVec3.h>
#include <vgx/CVisualNode.h>

#include <vector>

// A polyline shown in the scene (path previews, guide lines). It is an
// auxiliary node: negative id and temporary type 1, so picks skip it, and
// it stays out of zoom-all.
class PathSymbol : public vgx::CVisualNode
{
public:
    PathSymbol();

    // priority: draw order among the scene's nodes (the callers use 400 for
    // guide lines and 500 for the camera path).
    void Init(int priority);
    // Replaces the points; fewer than two hide the line.
    void Update(const std::vector<vgx::CVec3f> &points, const vgx::CColor &colour);
    using vgx::CVisualNode::Update;
    int PointCount() const { return m_points; }

protected:
    ~PathSymbol() override = default;

private:
    int m_points = 0;
};
