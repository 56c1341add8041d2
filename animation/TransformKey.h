#pragma once
#include <vgx/CVec3.h>

#include <cstdint>

struct KeyFrame;

// A position with two direction vectors.
struct TransformFrame
{
    vgx::CVec3f position{0, 0, 0};
    vgx::CVec3f axis1{0, 1, 0};
    vgx::CVec3f axis2{0, 0, 1};
};

// Decoded key frame of the transform, camera and jitter kinds.
struct TransformKey
{
    uint32_t time = 0;
    TransformFrame pivot;
    TransformFrame locationTransform;
    vgx::CVec3f scale{1, 1, 1};
    bool flag = false; // not stored
    float rotateAngle = 0;

    // Writes time, "pivot", "locationTransform", "scale" and "rotateAngle"
    // into the key frame; its other members stay.
    void toKeyFrame(KeyFrame &keyFrame) const;
    // Reads them back; the flag keeps its value, so start from
    // initTransformKey. A frame member that is absent keeps its value.
    void fromKeyFrame(const KeyFrame &keyFrame);
};

void initTransformKey(TransformKey &key, bool flag);
