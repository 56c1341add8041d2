/*
 * Gives typed access by name to the members of a key frame's JSON object. The getters that convert
 * a value ask isConvertibleTo first, because jsoncpp's conversions fail on a type that does not
 * convert. Points travel as text through formatVec3 and parseVec3, so a stored coordinate keeps
 * six significant digits. The setters assign through data[name], which creates a missing member
 * and turns null data into an object.
 */
#include "KeyFrame.h"

#include "KeyFrameCodecs.h"

#include <cstring>

namespace {

// The member, or null when absent (or the data is no object): one lookup.
const Json::Value *member(const Json::Value &data, const char *name)
{
    return data.isObject() ? data.find(name, name + std::strlen(name)) : nullptr;
}

} // namespace

int KeyFrame::startPos() const
{
    return intValue("startPos", 1);
}

bool KeyFrame::isGrow() const
{
    return boolValue("isGrow", false);
}

int KeyFrame::transparency() const
{
    return intValue("transparency", 0);
}

void KeyFrame::setTransparency(int value)
{
    data["transparency"] = value;
}

// A stored -1 fails the unsigned test, passes the signed one and is cast to 0xFFFFFFFF; a string
// passes neither and leaves the default.
vgx::CColor KeyFrame::color(const char *name) const
{
    vgx::CColor c;
    if (const Json::Value *found = member(data, name)) {
        const Json::Value &v = *found;
        // Colours are written unsigned; a negative number is the same bits.
        if (v.isConvertibleTo(Json::uintValue))
            c = vgx::CColor::FromInteger(v.asUInt());
        else if (v.isConvertibleTo(Json::intValue))
            c = vgx::CColor::FromInteger(uint32_t(v.asInt()));
    }
    return c;
}

void KeyFrame::setColor(const char *name, const vgx::CColor &colour)
{
    data[name] = Json::UInt(colour.ToInteger());
}

vgx::CVec3f KeyFrame::point(const char *name) const
{
    return parseVec3(textValue(name));
}

void KeyFrame::setPoint(const char *name, const vgx::CVec3f &p)
{
    data[name] = formatVec3(p);
}

std::vector<vgx::CVec3f> KeyFrame::pointList(const char *name) const
{
    std::vector<vgx::CVec3f> points;
    if (!has(name) || !data[name].isArray())
        return points;
    const Json::Value &list = data[name];
    points.reserve(list.size());
    // A temporary key frame around each element lets point() do the reading; its time of 0 is not
    // used.
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        points.push_back(KeyFrame(0, list[i]).point("position"));
    return points;
}

// Replaces the whole member; no points give an empty array.
void KeyFrame::setPointList(const char *name, const std::vector<vgx::CVec3f> &points)
{
    Json::Value list(Json::arrayValue);
    for (const vgx::CVec3f &p : points) {
        Json::Value entry(Json::objectValue);
        entry["position"] = formatVec3(p);
        list.append(entry);
    }
    data[name] = list;
}

// A real number in int range loses its fraction, so 2.7 gives 2. A stored null converts to 0 and
// does not give the fallback.
int KeyFrame::intValue(const char *name, int absent) const
{
    const Json::Value *found = member(data, name);
    if (!found)
        return absent;
    const Json::Value &v = *found;
    return v.isConvertibleTo(Json::intValue) ? v.asInt() : absent;
}

bool KeyFrame::boolValue(const char *name, bool absent) const
{
    const Json::Value *found = member(data, name);
    if (!found)
        return absent;
    const Json::Value &v = *found;
    return v.isConvertibleTo(Json::booleanValue) ? v.asBool() : absent;
}

std::string KeyFrame::textValue(const char *name) const
{
    const Json::Value *found = member(data, name);
    if (!found)
        return std::string();
    const Json::Value &v = *found;
    return v.isConvertibleTo(Json::stringValue) ? v.asString() : std::string();
}
