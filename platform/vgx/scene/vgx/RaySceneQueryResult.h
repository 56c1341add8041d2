#pragma once
#include <vgx/CVec3.h>

namespace vgx {

class CSceneNode;
class CRenderable;

// One ray hit; results sort by ascending distance (a gizmo sets 0 to win).
struct RaySceneQueryResult {
    double distance = 0;
    int nodeId = 0;
    CSceneNode *node = nullptr;
    CRenderable *renderable = nullptr;
    CVec3f point;
    CVec3f normal;
    double weight = 0;

    bool operator<(const RaySceneQueryResult &o) const { return distance < o.distance; }
};

} // namespace vgx
