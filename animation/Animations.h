#pragma once
#include "FollowLink.h"
#include "NodeMaterial.h"
#include "SavedStateSets.h"

#include <Singleton.h>

#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <array>
#include <iterator>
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
    TransformTable &frameTransforms() { return m_frameTransforms.current(); }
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
    const std::map<uint32_t, NodeMaterial> &nodeMaterials() const { return m_materials.current(); }

private:
    using MaterialTable = std::map<uint32_t, NodeMaterial>;
    using StateSetTable = std::map<uint32_t, SavedStateSets>;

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
    using DerivedTable = std::unordered_map<uint32_t, std::vector<DerivedSet>>;

    // A per-frame table whose entries stay in place from frame to frame:
    // those before `live` are the current frame's, those from it on are
    // an earlier frame's, taken again (with their storage) when the frame
    // reaches their id. Elements mostly come in id order, so that a frame
    // like the last one inserts and erases nothing. Never copied as a
    // whole: copies take the current entries only.
    template <class Map>
    struct FrameTable
    {
        using iterator = typename Map::iterator;
        using const_iterator = typename Map::const_iterator;

        mutable Map entries;
        mutable iterator live = entries.end();

        FrameTable() = default;
        FrameTable(const FrameTable &) = delete;
        FrameTable &operator=(const FrameTable &) = delete;

        bool empty() const { return live == entries.begin(); }
        iterator begin() { return entries.begin(); }
        iterator end() { return live; }
        const_iterator begin() const { return entries.begin(); }
        const_iterator end() const { return live; }
        // Starts a frame: every entry is an earlier frame's.
        void clear() { live = entries.begin(); }
        // The current entries alone: the earlier frames' are dropped.
        Map &current() const
        {
            live = entries.erase(live, entries.end());
            return entries;
        }
        template <class It>
        void assign(It first, It last)
        {
            Map copy(first, last);
            entries.swap(copy);
            live = entries.end();
        }
        // The current entry of the id, or end().
        iterator findLive(uint32_t id) const
        {
            if (live != entries.end() && id >= live->first)
                return live;
            if (live == entries.begin())
                return live;
            const iterator last = std::prev(live);
            if (last->first == id)
                return last;
            if (last->first < id)
                return live;
            const iterator it = entries.find(id);
            return it == entries.end() ? live : it;
        }
        // Makes an entry of the id (not current) current; true when an
        // earlier frame's was taken (its value is that frame's), false for
        // a new, value-initialised one. Earlier frames' entries of lower
        // ids that were passed over go.
        bool take(uint32_t id, iterator &out)
        {
            if (live != entries.end() && live->first < id)
                live = entries.erase(live, entries.lower_bound(id));
            if (live != entries.end() && live->first == id) {
                out = live++;
                return true;
            }
            out = entries.emplace_hint(live, id, typename Map::mapped_type());
            return false;
        }
        // Drops an earlier frame's entry of the id.
        void dropEarlier(uint32_t id)
        {
            const iterator it = entries.find(id);
            const bool earlier = it != entries.end() && live != entries.end() && it->first >= live->first;
            if (!earlier)
                return;
            if (it == live)
                live = entries.erase(it);
            else
                entries.erase(it);
        }
    };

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
    FrameTable<TransformTable> m_frameTransforms;
    std::map<uint32_t, vgx::CRefPtr<vgx::CSceneNode>> m_nodes;
    FrameTable<StateSetTable> m_savedStateSets;
    FrameTable<MaterialTable> m_materials;
    FrameTable<StateSetTable> m_textureOwners;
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
