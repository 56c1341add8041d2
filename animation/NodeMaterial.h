#pragma once
#include "KeyFrame.h"
#include "OrientedBox.h"

#include <vgx/CColor.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

// Colour, transparency and grow results of one element in the frame being
// built. The grow vectors run in parallel, one entry per grow action.
struct NodeMaterial
{
    int32_t claimTime = 0;
    bool hasColor = false;
    bool hasTransparency = false;
    int32_t transparency = 0; // alpha, 255 opaque
    vgx::CColor color;
    KeyFrame growKeyFrame;
    std::vector<OrientedBox> growBoxes;
    std::vector<vgx::CVec3f> growDirections;
    std::vector<float> growRatios;
};
