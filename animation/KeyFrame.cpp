#include "KeyFrame.h"

#include "KeyFrameCodecs.h"

int KeyFrame::startPos() const
{
    return data.isMember("startPos") ? data["startPos"].asInt() : 1;
}

bool KeyFrame::isGrow() const
{
    return data.isMember("isGrow") ? data["isGrow"].asBool() : false;
}

int KeyFrame::transparency() const
{
    return data.isMember("transparency") ? data["transparency"].asInt() : 0;
}

void KeyFrame::setTransparency(int value)
{
    data["transparency"] = value;
}

vgx::CColor KeyFrame::color(const char *name) const
{
    vgx::CColor c;
    if (data.isMember(name))
        c = vgx::CColor::FromInteger(data[name].asUInt());
    return c;
}

void KeyFrame::setColor(const char *name, const vgx::CColor &colour)
{
    data[name] = Json::UInt(colour.ToInteger());
}

vgx::CVec3f KeyFrame::point(const char *name) const
{
    return parseVec3(data.isMember(name) ? data[name].asString() : std::string());
}

void KeyFrame::setPoint(const char *name, const vgx::CVec3f &p)
{
    data[name] = formatVec3(p);
}
