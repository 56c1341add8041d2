#pragma once
// The animation's background settings ("SkyData"): lenient member readers,
// the mapping of the slider positions onto the atmosphere renderer, and the
// built-in defaults and quick settings.
#include <vgx/CVec3.h>

#include <QtGlobal>

namespace Json {
class Value;
}
namespace vgx {
class CSkyAtmosphere;
}

namespace SkyDataValues {

// A missing member or one of another type reads as 0; reals are truncated
// where an integer is wanted.
int readInt(const Json::Value &settings, const char *key);
double readReal(const Json::Value &settings, const char *key);
// 0xAARRGGBB words; a negative integer is the same bits.
quint32 readColour(const Json::Value &settings, const char *key);
// Only the JSON integer 1 selects the sky (not true, not 1.0, not "1").
bool isSkyMode(const Json::Value &settings);

// Slider positions 0..100 onto the renderer, in single precision.
float mieValue(int position);
float rayleighValue(int position);
float gammaValue(int position);
float cloudCoverValue(int position);
float noiseScaleValue(int position);
float noiseWeightValue(int position);
// (red, green, blue) / 255.
vgx::CVec3f unitColour(quint32 argb);

constexpr quint32 kTopLeft = 0xFF0EAAD9;     // (14, 170, 217)
constexpr quint32 kTopRight = 0xFF0D3EDE;    // (13, 62, 222)
constexpr quint32 kBottomLeft = 0xFFDCE9EE;  // (220, 233, 238)
constexpr quint32 kBottomRight = 0xFFD9D9CA; // (217, 217, 202)
constexpr quint32 kWhite = 0xFFFFFFFF;
constexpr quint32 kGround = 0xFF6B9933;      // (107, 153, 51)

// One row of sky settings as the controls hold them.
struct Atmosphere
{
    double sunX, sunY, sunZ;
    int energy, mie, rayleigh, gamma, cover, scale, weight;
    quint32 cloud;
};

// The background dialog's quick settings and its reset ("恢复系统默认设置").
extern const Atmosphere kDialogMorning, kDialogNoon, kDialogDusk, kDialogOvercast, kDialogDefault;
// The atmosphere widget's quick settings (their own values).
extern const Atmosphere kWidgetMorning, kWidgetNoon, kWidgetDusk, kWidgetOvercast;

} // namespace SkyDataValues
