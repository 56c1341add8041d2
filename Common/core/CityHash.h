#pragma once
// CityHash version 1.1, 64- and 32-bit.
#include <cstddef>
#include <cstdint>

namespace GlobalUtils {

uint64_t cityHash64(const char *bytes, size_t length);
uint32_t cityHash32(const char *bytes, size_t length);

} // namespace GlobalUtils
