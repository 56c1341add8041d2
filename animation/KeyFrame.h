#pragma once
#include <vgx/CColor.h>
#include <vgx/CVec3.h>

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

// One key frame of an action: its time on the document time line and the
// kind's values as a JSON object (null in a key frame that a query returns
// for a time without one).
struct KeyFrame
{
    uint32_t time = 0;
    Json::Value data;

    KeyFrame() = default;
    KeyFrame(uint32_t t, Json::Value d) : time(t), data(std::move(d)) {}

    bool operator==(const KeyFrame &o) const { return time == o.time && data == o.data; }
    bool operator!=(const KeyFrame &o) const { return !(*this == o); }

    // "startPos", 1 when absent.
    int startPos() const;
    // "isGrow", false when absent.
    bool isGrow() const;
    // "transparency" (alpha 0..255), 0 when absent.
    int transparency() const;
    void setTransparency(int value);
    // A colour member: the colour type's default when absent.
    vgx::CColor color(const char *name) const;
    void setColor(const char *name, const vgx::CColor &colour);
    // A point member as "x,y,z"; (0,0,0) when absent or malformed.
    vgx::CVec3f point(const char *name) const;
    void setPoint(const char *name, const vgx::CVec3f &p);
    // An array member of {"position": "x,y,z"} objects, as points; an
    // element that is no such object reads as (0,0,0).
    std::vector<vgx::CVec3f> pointList(const char *name) const;
    void setPointList(const char *name, const std::vector<vgx::CVec3f> &points);

    // Members read without trusting the stored type: absent, or of a type
    // that does not convert, gives the fallback (stored documents come from
    // outside).
    int intValue(const char *name, int absent = 0) const;
    bool boolValue(const char *name, bool absent = false) const;
    std::string textValue(const char *name) const;
    bool has(const char *name) const { return data.isObject() && data.isMember(name); }
};
