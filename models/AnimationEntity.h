#pragma once
// One 3DS model under key-frame playback: its visual nodes by key with
// their base matrices, and the samplers of its tracks by track id.
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QtGlobal>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class AnimationSampler;
class AnimationTrack;

class AnimationEntity
{
public:
    explicit AnimationEntity(quint64 id);
    ~AnimationEntity();
    AnimationEntity(const AnimationEntity &) = delete;
    AnimationEntity &operator=(const AnimationEntity &) = delete;

    quint64 id() const { return m_id; }

    // A new sampler under the track id; an earlier one there is deleted
    // and its track told so.
    AnimationSampler *createSampler(quint32 trackId, AnimationTrack *owner);
    void deleteSampler(const AnimationSampler *sampler);
    const std::map<quint32, std::unique_ptr<AnimationSampler>> &samplers() const { return m_samplers; }

    // Files the node under the key; the first node filed under a key gives
    // its own transform (the identity when none) as the base matrix.
    void addNode(int key, vgx::CSceneNode *node);
    // The nodes in collection order; related-element indices point here.
    void setNodeList(std::vector<vgx::CRefPtr<vgx::CSceneNode>> nodes) { m_nodeList = std::move(nodes); }
    const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodeList() const { return m_nodeList; }
    const vgx::CMatrix4f *baseMatrix(int key) const;

    // Multiplies the node's accumulated matrix by m (the first
    // contribution sets it).
    void accumulate(vgx::CSceneNode *node, const vgx::CMatrix4f &m);
    // Samples every track (ascending track id), then applies.
    void update(float time);
    // Each node gets base x accumulated and the accumulated matrices are
    // dropped; nothing when no track contributed.
    void apply();

private:
    quint64 m_id;
    std::map<quint32, std::unique_ptr<AnimationSampler>> m_samplers;
    std::map<int, vgx::CRefPtr<vgx::CSceneNode>> m_nodes;
    std::map<int, vgx::CMatrix4f> m_base;
    std::map<int, vgx::CMatrix4f> m_accumulated;
    std::unordered_map<const vgx::CSceneNode *, int> m_keys;
    std::vector<vgx::CRefPtr<vgx::CSceneNode>> m_nodeList;
};
