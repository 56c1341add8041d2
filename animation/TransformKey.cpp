#include "TransformKey.h"

#include "KeyFrame.h"
#include "KeyFrameCodecs.h"

namespace {

std::array<float, 9> flatten(const TransformFrame &f)
{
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
    keyFrame.data["pivot"] = formatFloat9(flatten(pivot)).toStdString();
    keyFrame.data["locationTransform"] = formatFloat9(flatten(locationTransform)).toStdString();
    keyFrame.data["scale"] = formatVec3(scale);
    keyFrame.data["rotateAngle"] = double(rotateAngle);
}

void TransformKey::fromKeyFrame(const KeyFrame &keyFrame)
{
    time = keyFrame.time;
    const Json::Value &d = keyFrame.data;
    if (d.isMember("pivot"))
        pivot = unflatten(parseFloat9(QString::fromStdString(d["pivot"].asString())));
    if (d.isMember("locationTransform"))
        locationTransform = unflatten(parseFloat9(QString::fromStdString(d["locationTransform"].asString())));
    scale = parseVec3(d.isMember("scale") ? d["scale"].asString() : std::string());
    rotateAngle = d.isMember("rotateAngle") ? d["rotateAngle"].asFloat() : 0.0f;
}
