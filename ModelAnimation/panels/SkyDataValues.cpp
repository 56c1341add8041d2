/*
 * Turns loosely typed JSON settings and 0..100 control positions into numbers for the atmosphere
 * renderer, and holds the rows of quick settings. The readers check that the settings are an
 * object before indexing, because JsonCpp rejects a string key on values such as arrays or
 * strings, and they fall back to 0. The slider mappings are plain arithmetic and keep no state.
 */
#include "SkyDataValues.h"

#include <json/json.h>

namespace SkyDataValues {

int readInt(const Json::Value &settings, const char *key)
{
    if (!settings.isObject())
        return 0;
    const Json::Value &m = settings[key];
    if (m.isInt())
        return m.asInt();
    if (m.isUInt())
        return int(m.asUInt());
    if (m.isDouble()) {
        const double d = m.asDouble();
        // Converting a double outside int's range is undefined in C++, so such values become 0:
        // 3.9 gives 3, 3000000000.5 gives 0.
        return d > -2147483648.0 && d < 2147483648.0 ? int(d) : 0;
    }
    return 0;
}

double readReal(const Json::Value &settings, const char *key)
{
    if (!settings.isObject())
        return 0;
    const Json::Value &m = settings[key];
    return m.isNumeric() && !m.isBool() ? m.asDouble() : 0.0;
}

quint32 readColour(const Json::Value &settings, const char *key)
{
    if (!settings.isObject())
        return 0;
    const Json::Value &m = settings[key];
    if (m.isUInt())
        return m.asUInt();
    // The conversion wraps modulo 2^32, so -1 reads as 0xFFFFFFFF, the same word as kWhite.
    if (m.isInt())
        return quint32(m.asInt());
    if (m.isDouble()) {
        const double d = m.asDouble();
        return d >= 0 && d < 4294967296.0 ? quint32(d) : 0;
    }
    return 0;
}

bool isSkyMode(const Json::Value &settings)
{
    if (!settings.isObject())
        return false;
    const Json::Value &sky = settings["Sky"];
    // JsonCpp's isInt() also accepts a whole real such as 1.0, so the stored type is compared
    // instead.
    return (sky.type() == Json::intValue || sky.type() == Json::uintValue) && sky.asInt64() == 1;
}

float mieValue(int p) { return float(p) / 100.0f * 0.01f; }
float rayleighValue(int p) { return float(p) / 100.0f * 0.2f; }
// Starts at 1 rather than 0: position 10 gives 1.3 and 100 gives 4.
float gammaValue(int p) { return float(p) / 100.0f * 3.0f + 1.0f; }
// Runs backwards: position 40 gives 0.6 and 100 gives 0.
float cloudCoverValue(int p) { return 1.0f - float(p) / 100.0f; }
float noiseScaleValue(int p) { return float(p) / 100.0f * 32.0f; }
float noiseWeightValue(int p) { return float(p) / 100.0f; }

vgx::CVec3f unitColour(quint32 argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f};
}

const Atmosphere kDialogMorning{-1, 0, -0.07, 6, 5, 2, 10, 50, 100, 60, 0xFFFFEBD2};
const Atmosphere kDialogNoon{0, 0, -1, 10, 6, 2, 6, 40, 100, 50, kWhite};
const Atmosphere kDialogDusk{1, 0, -0.1, 8, 8, 3, 20, 60, 100, 35, 0xFFDF7930};
const Atmosphere kDialogOvercast{0, -0.1, -1, 7, 0, 1, 7, 100, 100, 30, 0xFF424242};
const Atmosphere kDialogDefault{0, -1, -0.37, 10, 6, 2, 6, 33, 100, 50, kWhite};

const Atmosphere kWidgetMorning{-1, 0, -0.15, 35, 70, 2, 10, 50, 100, 60, 0xFFFFEBD2};
const Atmosphere kWidgetNoon{0, 0, -1, 35, 100, 2, 6, 40, 100, 50, kWhite};
const Atmosphere kWidgetDusk{1, 0, -0.1, 45, 30, 3, 20, 60, 100, 35, 0xFFDF7930};
const Atmosphere kWidgetOvercast{0, -0.1, -1, 7, 100, 1, 7, 100, 100, 30, 0xFF424242};

} // namespace SkyDataValues
