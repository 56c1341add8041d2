#pragma once

#include <vgx/CColor.h>

#include <QString>

namespace vgx {
class CSceneNode;
}

// Small helpers on colours, numbers and planes.
namespace GlobalUtils {

// 0xAARRGGBB.
int colorToArgb(const vgx::CColor &color);
vgx::CColor colorFromArgb(int argb);

// Fixed-point text with at most that many decimals, trailing zeros and a
// trailing point dropped; 0 decimals give the integer part.
QString formatDecimal(float value, int decimals);

bool isFiniteDouble(double x);
bool isNotNaN(double x);

// Line p + t*v against the plane n.x + d = 0; false (t = 0) when parallel.
bool intersectLineWithPlane(const float point[3], const float direction[3], const float normal[3],
                            float d, float &t);

// Gives the node and every visual node below it the temporary-node type
// (vgx::CVisualNode::EnTempNodeType), hidden ones too. A placed copy of a
// shared group is left as it is: its content is its source's.
void setTempNodeTypeRecursive(vgx::CSceneNode *node, int type);

} // namespace GlobalUtils
