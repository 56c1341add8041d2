#pragma once
#include <vgx/CVec3.h>

namespace vgx {
class CSceneNode;
}

// Replaces the point by the node's vertex nearest to it (in world space
// when the node has a transform); among equal distances the last vertex
// wins. False, with the point unchanged, when the node has no vertices.
bool snapToNearestVertex(vgx::CSceneNode *node, vgx::CVec3f &point);
