#pragma once
#include <cstdint>

// What a direction net asks a line decoration for.
struct DimensionRequest {
    int32_t fromIndex = 0; // position of the asking decoration in its list
    int32_t level = 1;     // dimension row, 1 nearest to the axis ends
    int32_t kind = 0;      // 0 linear, 1 arc
    int32_t arcSense = 0;  // clockwise flag of the arc net
    int32_t endMask = 1;   // 1 or 2, the bits of label modes 1 and 2
    int32_t dirSide = 0;   // side code of the asking decoration
    double originX = 0, originY = 0, originZ = 0;
};
