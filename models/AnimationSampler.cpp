/*
 * Turns a time into a transform and hands it to the entity for each node. sample folds the time
 * into the track's cycle, evaluate interpolates between the two keys around it, and transformOf
 * builds the matrix from the values. The keys must be in ascending time order.
 */
#include "AnimationSampler.h"

#include "AnimationEntity.h"

#include <vgx/CQuaternion.h>
#include <vgx/CVec3.h>

#include <algorithm>
#include <cmath>

namespace {

using vgx::CMatrix4f;
using vgx::CVec3f;
using Values = AnimationKeyFrame::Values;

CVec3f vec(const Values &v, int at)
{
    return {v[at], v[at + 1], v[at + 2]};
}

void setVec(Values &v, int at, const CVec3f &p)
{
    v[at] = p.x;
    v[at + 1] = p.y;
    v[at + 2] = p.z;
}

CMatrix4f frameMatrix(const CVec3f &p, const CVec3f &y, const CVec3f &z)
{
    CMatrix4f m;
    m.SetRow(0, y.Cross(z));
    m.SetRow(1, y);
    m.SetRow(2, z);
    m.SetRow(3, p);
    return m;
}

// Interpolates the axes of one frame between two keys.
void slerpAxes(const Values &a, const Values &b, int yAt, int zAt, float t, Values &out)
{
    // The origin is left at zero because only the rotation is wanted; rows 1 and 2 of the result
    // are Y and Z, as frameMatrix lays them out.
    const vgx::CQuaternion qa = vgx::CQuaternion::FromRotationMatrix(frameMatrix({}, vec(a, yAt), vec(a, zAt)));
    const vgx::CQuaternion qb = vgx::CQuaternion::FromRotationMatrix(frameMatrix({}, vec(b, yAt), vec(b, zAt)));
    const CMatrix4f r = vgx::CQuaternion::Slerp(t, qa, qb, true).ToRotationMatrixF();
    setVec(out, yAt, r.Row(1));
    setVec(out, zAt, r.Row(2));
}

CMatrix4f product(const CMatrix4f &a, const CMatrix4f &b)
{
    if (a.IsIdentity())
        return b;
    if (b.IsIdentity())
        return a;
    return a * b;
}

} // namespace

AnimationKey AnimationSampler::evaluate(float x) const
{
    AnimationKey out;
    out.time = x;
    if (keys.size() < 2)
        return out;
    // With keys at 10, 20 and 30, time 25 falls in the second segment and gives t = 0.5.
    const bool back = keys.size() == 3 && x > keys[1].time;
    const AnimationKey &a = back ? keys[1] : keys[0];
    const AnimationKey &b = back ? keys[2] : keys[1];
    const float ta = a.time, tb = b.time;
    x = std::min(x, tb);
    const float d = std::max(x, ta) - ta;
    // Two keys at the same time also land on t = 1, which avoids dividing zero by zero.
    const float t = d == tb - ta ? 1.0f : d / (tb - ta);

    using K = AnimationKeyFrame;
    // The values from Extra on are not interpolated; they stay those of the earlier key.
    out.values = a.values;
    for (int at : {int(K::P1), int(K::P2), int(K::S)})
        setVec(out.values, at, vec(a.values, at) * (1.0f - t) + vec(b.values, at) * t);
    slerpAxes(a.values, b.values, K::Y1, K::Z1, t, out.values);
    slerpAxes(a.values, b.values, K::Y2, K::Z2, t, out.values);
    return out;
}

CMatrix4f AnimationSampler::transformOf(const Values &v)
{
    using K = AnimationKeyFrame;
    const CMatrix4f m1 = frameMatrix(vec(v, K::P1), vec(v, K::Y1), vec(v, K::Z1));
    const CMatrix4f m2 = frameMatrix(vec(v, K::P2), vec(v, K::Y2), vec(v, K::Z2));
    const CVec3f s = vec(v, K::S), p = vec(v, K::P1);
    CMatrix4f sc = CMatrix4f::Scaling(s);
    // The translation keeps P1 fixed: with s.x = 2 and p.x = 3 it is -3, so x = 3 maps to 6 - 3 =
    // 3.
    sc.SetRow(3, {(1 - s.x) * p.x, (1 - s.y) * p.y, (1 - s.z) * p.z});
    return product(product(m2, m1), sc);
}

void AnimationSampler::sample(float x)
{
    if (duration < 0.0001f || keys.empty())
        return;
    for (const auto &node : nodes)
        if (!node->IsVisible())
            return;
    if (!enabled || x < start) {
        for (const auto &node : nodes)
            m_entity->accumulate(node.get(), CMatrix4f());
        return;
    }
    const float cycle = pingPong ? duration * 2 : duration;
    float local = x - start;
    // A time exactly at the end of the cycle is not wrapped. With start 10, duration 10, ping-pong
    // and loop, x = 35 gives local 25, wrapped to 5, so evaluate gets 15; without loop it stops at
    // 20.
    if (local > cycle)
        local = loop ? std::fmod(local, cycle) : cycle;
    const CMatrix4f t = transformOf(evaluate(start + local).values);
    for (const auto &node : nodes)
        m_entity->accumulate(node.get(), t);
}
