#pragma once
#include "FollowLink.h"
#include "FrameTable.h"
#include "NodeMaterial.h"
#include "SavedStateSets.h"

#include <Singleton.h>

#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace vgx {
class CViewer;
}

// The per-frame compositor of the animation (the document is
// AniActionManager). A frame is reset(), every action handing its
// per-element result in here (transforms multiply in call order, colours
// and transparencies collect in the node's material, grow actions add clip
// planes), then apply(), which writes the scene once. reset() brings every
// registered node back to its rest transform and original state sets, so
// each frame starts from the unanimated model. One per process.
class Animations : public Singleton<Animations>
{
public:
    using TransformTable = std::map<uint32_t, vgx::CMatrix4f>;
    using FollowTable = std::unordered_map<uint32_t, std::unordered_map<uint32_t, FollowLink>>;

    static Animations *instance();

    void registerNodes(const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes);
    void setViewer(vgx::CViewer *viewer) { m_viewer = viewer; }
    vgx::CViewer *viewer() const { return m_viewer; }

    void reset();
    void restoreAll();
    void restoreTransforms();
    void clearFrameTransforms();

    void composeTransform(uint32_t objectId, const vgx::CMatrix4f &m);
    vgx::CMatrix4f frameTransform(uint32_t objectId) const;
    // The same without a copy; null when none was composed.
    const vgx::CMatrix4f *findFrameTransform(uint32_t objectId) const;
    // The frame's transforms, as a copy.
    TransformTable frameTransforms() const { return m_frameTransforms.current(); }
    void setFrameTransforms(const TransformTable &table) { m_frameTransforms.assign(table.begin(), table.end()); }
    FollowTable &followLinks() { return m_followLinks; }

    NodeMaterial &nodeMaterial(vgx::CSceneNode *node);
    void claimTexture(vgx::CSceneNode *node, int32_t startTime, int32_t endTime);
    bool textureCovered(uint32_t objectId, uint32_t start, uint32_t end, uint32_t t) const;
    void saveOriginalStateSets(vgx::CSceneNode *node);

    // Copies of the frame tables (not the nodes or the viewer), for an
    // action that evaluates the document at other times mid-frame.
    Animations *snapshot() const;
    void restoreSnapshot(const Animations &snapshot);

    void apply(uint32_t t);

    const std::map<uint32_t, vgx::CRefPtr<vgx::CSceneNode>> &registeredNodes() const { return m_nodes; }
    const std::map<uint32_t, vgx::CMatrix4f> &restTransforms() const { return m_restTransforms; }
    // The frame's materials, as a copy.
    std::map<uint32_t, NodeMaterial> nodeMaterials() const { return m_materials.current(); }
    // The frame's material of the element; null when it has none.
    const NodeMaterial *findNodeMaterial(uint32_t objectId) const { return m_materials.findLive(objectId); }

private:

    // A state set the frame derives from a source one (clip planes or a
    // transparency on a copy), kept for the next frame: it is reused while
    // the source is the same set at the same version and the derivation
    // has the same shape (plane count, blending branch).
    struct DerivedSet
    {
        vgx::CRefPtr<vgx::CStateSet> source;
        uint64_t version = 0;
        int shape = -1;
        vgx::CRefPtr<vgx::CStateSet> derived;
    };
    // By element id, one entry per renderable.
    using DerivedTable = FrameTable<std::vector<DerivedSet>>;

    // The node whose sets were put back, for the caller to mark; null when
    // it has no meshes.
    vgx::CSceneNode *restoreStateSets(const SavedStateSets &entry);
    static DerivedSet &derivedSlot(DerivedTable &table, uint32_t id, int renderable);
    vgx::CStateSet *clippedSet(uint32_t id, int renderable, vgx::CStateSet *source);

    // The registered nodes with their rest transforms, in id order: what
    // every frame walks twice. Rebuilt whenever either table is set.
    struct RestEntry
    {
        uint32_t id = 0;
        vgx::CSceneNode *node = nullptr;
        bool hasRest = false;
        vgx::CMatrix4f rest;
    };
    void rebuildRestList();

    std::map<uint32_t, vgx::CMatrix4f> m_restTransforms;
    std::vector<RestEntry> m_restList;
    // vgx::SceneStamp::Shape() when every registered node was put at rest,
    // and after a frame was written, with the nodes (indices into
    // m_restList) that frame moved; 0 when not known. While the stamp
    // stays, no node's transform changed in between.
    uint64_t m_shapeAtRest = 0;
    uint64_t m_shapeAfterApply = 0;
    std::vector<uint32_t> m_moved;
    FrameTable<vgx::CMatrix4f> m_frameTransforms;
    std::map<uint32_t, vgx::CRefPtr<vgx::CSceneNode>> m_nodes;
    FrameTable<SavedStateSets> m_savedStateSets;
    FrameTable<NodeMaterial> m_materials;
    FrameTable<SavedStateSets> m_textureOwners;
    FollowTable m_followLinks;
    vgx::CViewer *m_viewer = nullptr;
    NodeMaterial m_scratchMaterial;

    // State sets derived per element and renderable, kept from frame to
    // frame. Caches only: never copied by snapshot().
    DerivedTable m_clippedSets;
    DerivedTable m_fadedSets;
    std::vector<std::array<double, 4>> m_planes;
    // The document's nodes by id as one flat list (walked each tick), taken
    // again whenever the document's node map is rebuilt or cleared.
    std::vector<std::pair<uint32_t, vgx::CSceneNode *>> m_docNodes;
    uint64_t m_docNodesGeneration = 0;
};
