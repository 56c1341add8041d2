#pragma once
#include <cstdint>
#include <string>

// Names one axis line of one net: raw grid id, index in its direction net
// (-1 for no main axis line) and the direction side code of that net.
struct AxisLineRefInfo {
    uint64_t rawGridId = 0;
    std::wstring text;
    int32_t index = -1;
    int32_t part = 0;
};
