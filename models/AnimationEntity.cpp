/*
 * Combines the contributions of a model's tracks into one transform per node. During update the
 * samplers run in track order and their matrices gather through accumulate; apply then multiplies
 * them onto the base matrices and empties the store for the next round.
 */
#include "AnimationEntity.h"

#include "AnimationSampler.h"
#include "AnimationTrack.h"

AnimationEntity::AnimationEntity(quint64 id) : m_id(id) {}

AnimationEntity::~AnimationEntity() = default;

AnimationSampler *AnimationEntity::createSampler(quint32 trackId, AnimationTrack *owner)
{
    auto &slot = m_samplers[trackId];
    // A different owner would otherwise keep a pointer to the sampler destroyed by the next
    // assignment.
    if (slot && slot->owner() && slot->owner() != owner)
        slot->owner()->forgetSampler();
    slot = std::make_unique<AnimationSampler>(this, owner);
    return slot.get();
}

void AnimationEntity::deleteSampler(const AnimationSampler *sampler)
{
    for (auto it = m_samplers.begin(); it != m_samplers.end(); ++it)
        if (it->second.get() == sampler) {
            m_samplers.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

void AnimationEntity::addNode(int key, vgx::CSceneNode *node)
{
    if (!node)
        return;
    m_nodes[key] = node;
    m_keys[node] = key;
    // Filing another node under a known key keeps the first base matrix.
    if (m_base.find(key) == m_base.end()) {
        const vgx::CMatrix4f *own = node->GetTransform();
        m_base[key] = own ? *own : vgx::CMatrix4f();
    }
}

const vgx::CMatrix4f *AnimationEntity::baseMatrix(int key) const
{
    const auto it = m_base.find(key);
    return it == m_base.end() ? nullptr : &it->second;
}

void AnimationEntity::accumulate(vgx::CSceneNode *node, const vgx::CMatrix4f &m)
{
    const auto key = m_keys.find(node);
    if (key == m_keys.end())
        return;
    // Even an identity contribution makes an entry, so apply does not return early. Later matrices
    // multiply from the right, which makes the track order matter.
    const auto it = m_accumulated.find(key->second);
    if (it == m_accumulated.end())
        m_accumulated.emplace(key->second, m);
    else if (!m.IsIdentity())
        it->second = it->second.IsIdentity() ? m : it->second * m;
}

void AnimationEntity::update(float time)
{
    for (const auto &entry : m_samplers)
        entry.second->sample(time);
    apply();
}

void AnimationEntity::apply()
{
    if (m_accumulated.empty())
        return;
    // Covers all nodes: one without a contribution this time returns to its base matrix.
    for (const auto &[key, node] : m_nodes) {
        const auto base = m_base.find(key);
        const auto acc = m_accumulated.find(key);
        vgx::CMatrix4f m;
        if (base != m_base.end() && acc != m_accumulated.end())
            m = base->second.IsIdentity() ? acc->second : (acc->second.IsIdentity() ? base->second : base->second * acc->second);
        else if (base != m_base.end())
            m = base->second;
        else if (acc != m_accumulated.end())
            m = acc->second;
        node->SetTransform(m);
        node->SetDirty();
    }
    m_accumulated.clear();
}
