/*
 * Holds a colour in four bytes and converts it to a packed integer or to floats. Packing and
 * unpacking are exact inverses, and both can run at compile time. Alpha defaults to opaque in the
 * constructors and in Set, but not when unpacking.
 */
#pragma once
#include <cstdint>

namespace vgx {

// Colour of four bytes r, g, b, a. Integer packing is 0xAARRGGBB for
// ToInteger/FromInteger and ToIntegerARGB alike.
class CColor {
public:
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr CColor() = default;
    constexpr CColor(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa = 255) : r(ar), g(ag), b(ab), a(aa) {}

    void Set(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa = 255) { r = ar; g = ag; b = ab; a = aa; }
    bool operator==(const CColor &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const CColor &o) const { return !(*this == o); }

    static constexpr CColor FromInteger(uint32_t v) {
        // The casts keep the low byte of each shift: 0xFF102030 gives r 0x10, g 0x20, b 0x30, a
        // 0xFF. A value written without alpha, such as 0x102030, gets a = 0.
        return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
    }
    constexpr uint32_t ToInteger() const {
        // Widening comes before the shift, since a byte would be promoted to int and 255 << 24
        // does not fit a 32-bit one.
        return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    }
    constexpr uint32_t ToIntegerARGB() const { return ToInteger(); }

    // Components as 0..1 floats.
    float Rf() const { return r / 255.0f; }
    float Gf() const { return g / 255.0f; }
    float Bf() const { return b / 255.0f; }
    float Af() const { return a / 255.0f; }

    // Only declared here, because the class is still incomplete at this point and cannot hold
    // constants of its own type until it is closed.
    static const CColor White, Black, Red, Green, Blue, Yellow, Orange, Purple, Gray;
};

// inline lets every source file that includes this header share one definition.
inline constexpr CColor CColor::White{255, 255, 255};
inline constexpr CColor CColor::Black{0, 0, 0};
inline constexpr CColor CColor::Red{255, 0, 0};
inline constexpr CColor CColor::Green{0, 255, 0};
inline constexpr CColor CColor::Blue{0, 0, 255};
inline constexpr CColor CColor::Yellow{255, 255, 0};
inline constexpr CColor CColor::Orange{255, 165, 0};
inline constexpr CColor CColor::Purple{128, 0, 128};
inline constexpr CColor CColor::Gray{128, 128, 128};

} // namespace vgx
