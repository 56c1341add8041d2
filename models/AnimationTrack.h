#pragma once
// One action of a 3DS model's key-frame text, played on the nodes it names.
// The track keeps the action's settings; its sampler (owned by the
// entity) evaluates them. Setters rebuild the sampler when they change
// something that it uses.
#include "AnimationActionRecord.h"
#include "AnimationKeyFrame.h"

#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QString>

#include <vector>

class AnimationEntity;
class AnimationSampler;

class AnimationTrack
{
public:
    explicit AnimationTrack(AnimationEntity *entity) : m_entity(entity) {}

    quint32 id() const { return m_id; }
    quint32 actionId() const { return m_actionId; }
    bool isGroup() const { return m_group; }
    const QString &name() const { return m_name; }
    bool isEnabled() const { return m_enabled; }
    bool isLoop() const { return m_loop; }
    bool isPingPong() const { return m_pingPong; }
    int startTime() const { return m_start; }
    int endTime() const { return m_end; }
    const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes() const { return m_nodes; }
    AnimationEntity *entity() const { return m_entity; }
    AnimationSampler *sampler() const { return m_sampler; }
    const AnimationActionRecord &record() const { return m_record; }
    const AnimationKeyFrame &startKeyFrame() const { return m_startFrame; }
    const AnimationKeyFrame &endKeyFrame() const { return m_endFrame; }
    const std::vector<AnimationTrack *> &children() const { return m_children; }

    // Nothing happens when all three are unchanged; the start becomes the
    // smaller time.
    void setNameAndTimes(const QString &name, int start, int end);
    void setLoop(bool on);
    void setPingPong(bool on);
    void setNodes(const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes);
    // Rebuilds only when an evaluated value (P1 ... S) differs.
    void setStartKeyFrame(const AnimationKeyFrame &frame);
    void setEndKeyFrame(const AnimationKeyFrame &frame);
    // The sampler is created under the id at the next rebuild.
    void setId(quint32 id) { m_id = id; }
    // The track, its sampler and all child tracks, without a rebuild.
    void setEnabled(bool on);
    void setGroup(bool on) { m_group = on; }
    void setActionId(quint32 id) { m_actionId = id; }
    void setRecord(const AnimationActionRecord &record) { m_record = record; }
    void addChild(AnimationTrack *child);

    // Hands the settings to the sampler (created on the first rebuild
    // after the id is set): key 0 at the start with the start frame, key 1
    // at the end with the end frame and, with ping-pong, key 2 at
    // 2 x end - start with the start frame's values.
    void rebuild();

    // Before deletion: the entity deletes the sampler, the track forgets
    // its children and its entity.
    void detach();
    // The entity replaced the sampler by another track's.
    void forgetSampler() { m_sampler = nullptr; }

private:
    AnimationEntity *m_entity;
    AnimationSampler *m_sampler = nullptr;
    quint32 m_id = 0;
    quint32 m_actionId = 0;
    bool m_group = false;
    QString m_name;
    bool m_enabled = true;
    bool m_loop = false;
    bool m_pingPong = false;
    int m_start = 0;
    int m_end = 0;
    std::vector<vgx::CRefPtr<vgx::CSceneNode>> m_nodes;
    AnimationActionRecord m_record;
    AnimationKeyFrame m_startFrame;
    AnimationKeyFrame m_endFrame;
    std::vector<AnimationTrack *> m_children;
};
