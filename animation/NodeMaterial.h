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
    // The key revision of the grow action growKeyFrame was last taken from
    // (0 none): an unchanged one is not compared again.
    uint64_t growKeyRevision = 0;
    // The grow settings of growKeyFrame as its writer read them this
    // frame; otherwise they are read from growKeyFrame.
    bool growSettingsKnown = false;
    bool growIsGrow = false;
    int growStartPos = 1;
    std::vector<OrientedBox> growBoxes;
    std::vector<vgx::CVec3f> growDirections;
    std::vector<float> growRatios;
};
