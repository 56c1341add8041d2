#pragma once

namespace vgx {

// Distance tolerance of the geometry code.
inline constexpr double g_DistEpsilon = 1e-6;
inline constexpr double g_Pi = 3.14159265358979323846;

inline constexpr double DegToRad(double d) { return d * g_Pi / 180.0; }
inline constexpr double RadToDeg(double r) { return r * 180.0 / g_Pi; }

} // namespace vgx
