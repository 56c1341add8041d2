#pragma once
// The evaluating half of a key-frame track: interpolates between the
// track's start and end key frames (and back, with ping-pong) and hands
// the resulting transform to the entity for each of its nodes.
#include "AnimationKeyFrame.h"

#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <vector>

class AnimationEntity;
class AnimationTrack;

struct AnimationKey
{
    AnimationKeyFrame::Values values = AnimationKeyFrame::identityValues();
    float time = 0;
};

class AnimationSampler
{
public:
    AnimationSampler(AnimationEntity *entity, AnimationTrack *owner) : m_entity(entity), m_owner(owner) {}

    AnimationTrack *owner() const { return m_owner; }

    std::vector<vgx::CRefPtr<vgx::CSceneNode>> nodes;
    float start = 0;
    float duration = 0;
    bool enabled = true;
    bool loop = false;
    bool pingPong = false;
    // Two keys, or three with ping-pong (the third back at the first's values).
    std::vector<AnimationKey> keys;

    // Contributes the transform at time x to every node's accumulated
    // matrix (the identity before the start or while disabled). Nothing
    // for a track without length or keys, or with a hidden node.
    void sample(float x);
    // The values at time x: positions and scale interpolated linearly,
    // the two frames' rotations by shortest-path slerp.
    AnimationKey evaluate(float x) const;
    // T = M2 x M1 x Sc: frame 2, then frame 1, then the scaling about P1
    // (row vectors; M has the rows X = Y x Z, Y, Z, P).
    static vgx::CMatrix4f transformOf(const AnimationKeyFrame::Values &values);

private:
    AnimationEntity *m_entity;
    AnimationTrack *m_owner;
};
