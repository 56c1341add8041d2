#pragma once
#include <vgx/CMatrix4.h>

// A follower moving with its target during [startTime, endTime]: the
// target's frame transforms at both ends of the span.
struct FollowLink
{
    float startTime = 0;
    float endTime = 0;
    vgx::CMatrix4f targetAtStart;
    vgx::CMatrix4f targetAtEnd;
};
