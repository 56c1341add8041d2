/*
 * Converts a decoded transform key to and from the JSON data of a key frame. Each frame travels as
 * one text of nine numbers, which flatten and unflatten order alike; scale and angle have members
 * of their own.
 */
#include "TransformKey.h"

#include "KeyFrame.h"
#include "KeyFrameCodecs.h"

namespace {

std::array<float, 9> flatten(const TransformFrame &f)
{
    // This order is the stored format: position, axis1, axis2. unflatten must change with it.
    return {f.position.x, f.position.y, f.position.z, f.axis1.x, f.axis1.y, f.axis1.z, f.axis2.x, f.axis2.y, f.axis2.z};
}

TransformFrame unflatten(const std::array<float, 9> &v)
{
    TransformFrame f;
    f.position = {v[0], v[1], v[2]};
    f.axis1 = {v[3], v[4], v[5]};
    f.axis2 = {v[6], v[7], v[8]};
    return f;
}

} // namespace

void initTransformKey(TransformKey &key, bool flag)
{
    key = TransformKey();
    key.flag = flag;
}

void TransformKey::toKeyFrame(KeyFrame &keyFrame) const
{
    keyFrame.time = time;
    // Members can be set by name on an object, so data of another type is replaced.
    if (!keyFrame.data.isObject())
        keyFrame.data = Json::Value(Json::objectValue);
    keyFrame.data["pivot"] = formatFloat9(flatten(pivot)).toStdString();
    keyFrame.data["locationTransform"] = formatFloat9(flatten(locationTransform)).toStdString();
    keyFrame.data["scale"] = formatVec3(scale);
    keyFrame.data["rotateAngle"] = double(rotateAngle);
}

void TransformKey::fromKeyFrame(const KeyFrame &keyFrame)
{
    time = keyFrame.time;
    // Stored documents come from outside: members of another type read as
    // absent rather than throwing mid-frame.
    if (keyFrame.has("pivot"))
        pivot = unflatten(parseFloat9(keyFrame.textValue("pivot")));
    if (keyFrame.has("locationTransform"))
        locationTransform = unflatten(parseFloat9(keyFrame.textValue("locationTransform")));
    scale = parseVec3(keyFrame.textValue("scale"));
    // An absent or unconvertible angle reads as 0, not as the key's earlier angle.
    rotateAngle = 0.0f;
    if (keyFrame.has("rotateAngle") && keyFrame.data["rotateAngle"].isConvertibleTo(Json::realValue))
        rotateAngle = keyFrame.data["rotateAngle"].asFloat();
}
