/*
 * Holds an action's settings and copies them into a sampler that the entity creates and deletes.
 * Most setters store their value and call rebuild, which does nothing until the track has an id
 * and an entity; the settings are kept until then. detach ends the link to both.
 */
#include "AnimationTrack.h"

#include "AnimationEntity.h"
#include "AnimationSampler.h"

#include <algorithm>

void AnimationTrack::setNameAndTimes(const QString &name, int start, int end)
{
    // Ordered before the comparison, so 30 to 10 counts as unchanged when 10 to 30 is already
    // stored.
    if (start > end)
        std::swap(start, end);
    if (name == m_name && start == m_start && end == m_end)
        return;
    m_name = name;
    m_start = start;
    m_end = end;
    rebuild();
}

void AnimationTrack::setLoop(bool on)
{
    if (on == m_loop)
        return;
    m_loop = on;
    rebuild();
}

void AnimationTrack::setPingPong(bool on)
{
    if (on == m_pingPong)
        return;
    m_pingPong = on;
    rebuild();
}

void AnimationTrack::setNodes(const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes)
{
    m_nodes = nodes;
    rebuild();
}

void AnimationTrack::setStartKeyFrame(const AnimationKeyFrame &frame)
{
    const bool changed = !std::equal(frame.values.begin(), frame.values.begin() + AnimationKeyFrame::Extra,
                                     m_startFrame.values.begin());
    // Stored even when no rebuild follows, so the name, parameters and extra values stay current.
    m_startFrame = frame;
    if (changed)
        rebuild();
}

void AnimationTrack::setEndKeyFrame(const AnimationKeyFrame &frame)
{
    m_endFrame = frame;
    rebuild();
}

void AnimationTrack::setEnabled(bool on)
{
    m_enabled = on;
    // Written straight to the sampler, since no other setting changes.
    if (m_sampler)
        m_sampler->enabled = on;
    for (AnimationTrack *child : m_children)
        child->setEnabled(on);
}

void AnimationTrack::addChild(AnimationTrack *child)
{
    // Children are held by plain pointer and not owned. They must not form a ring, because
    // setEnabled descends through them.
    if (child && child != this && std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

void AnimationTrack::rebuild()
{
    if (m_id == 0 || !m_entity)
        return;
    if (!m_sampler)
        m_sampler = m_entity->createSampler(m_id, this);
    AnimationSampler &s = *m_sampler;
    s.nodes = m_nodes;
    if (s.keys.size() < 2)
        s.keys.resize(2);
    s.keys[0].time = float(m_start);
    s.keys[0].values = m_startFrame.values;
    s.keys[1].time = float(m_end);
    s.keys[1].values = m_endFrame.values;
    if (m_pingPong) {
        if (s.keys.size() != 3)
            s.keys.resize(3);
        // The way back takes as long as the way out: start 10 and end 30 put this key at 50.
        s.keys[2].time = 2.0f * float(m_end) - float(m_start);
        s.keys[2].values = s.keys[0].values;
    } else if (s.keys.size() > 2) {
        s.keys.resize(2);
    }
    // The length of one pass only; the sampler doubles it for ping-pong.
    s.duration = float(m_end) - float(m_start);
    s.start = float(m_start);
    s.enabled = m_enabled;
    s.loop = m_loop;
    s.pingPong = m_pingPong;
}

void AnimationTrack::detach()
{
    if (m_entity && m_sampler)
        m_entity->deleteSampler(m_sampler);
    m_sampler = nullptr;
    m_children.clear();
    // With no entity, a later setter can no longer create a sampler.
    m_entity = nullptr;
}
