/*
 * Gathers what one frame of the animation does to the scene's nodes, writes it to them, and puts
 * them back afterwards. A frame starts with reset, which returns transforms and state sets to
 * their originals; then composeTransform, nodeMaterial and claimTexture collect changes per object
 * id, and apply writes transforms, followers and materials in that order. The tables are ordered
 * by id so that they can be walked side by side, and their entries are reused from frame to frame.
 * Scene stamps record when node positions are known, which lets both reset and apply skip nodes
 * that stand still.
 */
#include "Animations.h"

#include "AniActionManager.h"
#include "Prefetch.h"

#include <MaterialLibrary.h>

#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CVec4.h>
#include <vgx/CVisualNode.h>
#include <vgx/SceneStamp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The scenes of the nodes a pass changed, told once at its end. Siblings
// share their scene, so the walk to the root is taken once per parent.
// Nothing re-parents nodes during a pass.
class DirtyScenes
{
public:
    DirtyScenes() = default;
    // The destructor reports the scenes, so a copy would report them a second time.
    DirtyScenes(const DirtyScenes &) = delete;
    DirtyScenes &operator=(const DirtyScenes &) = delete;
    // Runs when the pass leaves its scope, after the node writes, so each collected scene is told
    // once however many of its nodes changed.
    ~DirtyScenes()
    {
        for (vgx::CScene *scene : m_scenes)
            scene->SetDirty();
    }

    void mark(vgx::CSceneNode *node)
    {
        // A node without a parent is asked for its scene directly and leaves the cached parent
        // alone, so a root between two siblings does not cost another walk.
        vgx::CGroupNode *parent = node->GetParent();
        vgx::CScene *scene = nullptr;
        if (!parent) {
            scene = node->Scene();
        } else {
            if (parent != m_lastParent || !m_parentKnown) {
                m_lastParent = parent;
                m_lastScene = parent->Scene();
                m_parentKnown = true;
            }
            scene = m_lastScene;
        }
        if (scene && std::find(m_scenes.begin(), m_scenes.end(), scene) == m_scenes.end())
            m_scenes.push_back(scene);
    }

private:
    vgx::CGroupNode *m_lastParent = nullptr;
    vgx::CScene *m_lastScene = nullptr;
    bool m_parentKnown = false;
    std::vector<vgx::CScene *> m_scenes;
};

using PlaneCoefficients = std::array<double, 4>;

// The clip plane of one grow entry: it sweeps across the element's world
// bounds (widened by 25 on each side) as the ratio goes from 0 to 1.
PlaneCoefficients growPlane(const OrientedBox &box, const vgx::CVec3f &dir, float ratio, int startPos, bool isGrow)
{
    const vgx::CVec3f mid = (box.minimum + box.maximum) * 0.5f;
    const vgx::CVec3f half = (box.maximum - box.minimum) * 0.5f;
    const vgx::CVec3f c = box.origin + box.axisX * mid.x + box.axisY * mid.y + box.axisZ * mid.z;
    vgx::CVec3f h;
    // The half size of the world-aligned box around an oriented one is the sum of its half axes'
    // absolute parts on each world axis. A box with half sizes (2, 1, 0), turned 90 degrees about
    // z, gives h = (1, 2, 0).
    for (int w = 0; w < 3; ++w)
        h[w] = std::fabs(half.x * box.axisX[w]) + std::fabs(half.y * box.axisY[w]) + std::fabs(half.z * box.axisZ[w]);
    const vgx::CVec3f lo = c - h, hi = c + h;
    const vgx::CVec3f centre = (lo + hi) * 0.5f;
    const vgx::CVec3f extent = hi - lo;
    // The signed direction decides which way the plane travels. For dir (1, 0, 0) and an extent of
    // 150 along x, s is (200, 0, 0), so p goes from 100 before the centre at ratio 0 to 100 past
    // it at ratio 1.
    const vgx::CVec3f s((extent.x + 50) * dir.x, (extent.y + 50) * dir.y, (extent.z + 50) * dir.z);
    const float lenS = s.Length();
    // startPos is a percentage of the sweep's length: with a length of 200, a startPos of 10 moves
    // the plane 20 further along dir.
    const float shift = float(double(float(startPos) * lenS) * 0.01);
    const vgx::CVec3f p = vgx::CVec3f(centre.x * std::fabs(dir.x), centre.y * std::fabs(dir.y),
                                      centre.z * std::fabs(dir.z)) +
                          (s * ratio - s * 0.5f) + dir * shift;
    // The plane's equation is positive on the side its normal points to: with isGrow that is the
    // part the plane has already swept over, otherwise the part still ahead of it. The last
    // coefficient makes the equation zero at p.
    const vgx::CVec3f n = isGrow ? -dir : dir;
    return {double(n.x), double(n.y), double(n.z), -double(n.Dot(p))};
}

// Plane j goes into slot j. When clippedSet calls this on a reused copy, the number of planes is
// the same as when the copy was made, so each earlier plane has a successor.
void setClipPlanes(vgx::CStateSet *set, const std::vector<PlaneCoefficients> &planes)
{
    for (size_t j = 0; j < planes.size(); ++j)
        set->AddClipPlane(int(j), planes[j][0], planes[j][1], planes[j][2], planes[j][3]);
}

// The full setup, needed only once for a fresh copy; later frames with the same number of planes
// rewrite just the planes. It changes the given set itself, so callers pass a copy and not a
// shared set.
void clipSetup(vgx::CStateSet *set, const std::vector<PlaneCoefficients> &planes)
{
    vgx::CShaderProgram *program =
        vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("ClipPlaneFillFacePhongLighting"), 0);
    set->EnableClipPlaneFillFace(true);
    set->SetLightModelTwoSided(false);
    set->SetFaceMode(2);
    set->SetShaderProgram(program);
    setClipPlanes(set, planes);
}

// Writes a node's transform unless it holds those bytes already (an
// unmoved node keeps its rest transform from frame to frame); true when
// written.
bool writeTransform(vgx::CSceneNode *node, const vgx::CMatrix4f &m)
{
    // A node without a transform counts as different and is written, even with the identity. The
    // comparison is by bytes, so 0.0 and -0.0 differ, which costs no more than an extra write.
    const vgx::CMatrix4f *own = node->GetTransform();
    if (own && std::memcmp(own->m, m.m, sizeof(m.m)) == 0)
        return false;
    node->SetTransform(m);
    return true;
}

// Taken again for the same element: the references are mostly the same.
void setNode(SavedStateSets &entry, vgx::CSceneNode *node)
{
    // The cast is done once here and its result stored, so that restoring and applying need no
    // cast per node. It is null for nodes that are not visual nodes, and restoreStateSets passes
    // over those.
    entry.node = node;
    entry.visual = dynamic_cast<vgx::CVisualNode *>(node);
}

void refill(SavedStateSets &entry, vgx::CSceneNode *node, const std::vector<vgx::CRefPtr<vgx::CStateSet>> &sets)
{
    if (entry.node.get() != node)
        setNode(entry, node);
    // Comparing first avoids touching the reference counts when the sets are the same as before.
    if (entry.stateSets != sets)
        entry.stateSets = sets;
}

} // namespace

// Created on first use and never deleted, so it stays usable during program exit.
Animations *Animations::instance()
{
    static Animations *s_instance = new Animations;
    return s_instance;
}

// The transform a node has at this moment becomes its rest transform, so nodes have to be
// registered while they stand at rest; one that a frame has moved would keep that offset as its
// rest. Null nodes are skipped, and an id registered again takes the new node.
void Animations::registerNodes(const std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes)
{
    for (const auto &node : nodes) {
        if (!node)
            continue;
        const uint32_t id = aniObjectId(node.get());
        m_nodes[id] = node;
        // Pooled entries of the id hold the node it had before.
        m_clippedSets.reset(id);
        m_fadedSets.reset(id);
        m_savedStateSets.dropEarlier(id);
        m_textureOwners.dropEarlier(id);
        // A node without a transform rests at the identity; keeping the rest
        // transform of the node that held the id before would move it.
        if (const vgx::CMatrix4f *m = node->GetTransform())
            m_restTransforms[id] = *m;
        else
            m_restTransforms.erase(id);
    }
    rebuildRestList();
}

void Animations::rebuildRestList()
{
    // The indices and rests of the list change: nothing is known to stand.
    m_moved.clear();
    // Zero stands for an unknown stamp: restoreTransforms and apply test for it first and then
    // fall back to the whole list.
    m_shapeAtRest = 0;
    m_shapeAfterApply = 0;
    m_restList.clear();
    m_restList.reserve(m_nodes.size());
    auto rest = m_restTransforms.begin();
    for (const auto &entry : m_nodes) {
        // Both maps are in id order, so one forward pass pairs them. Rest transforms whose id has
        // no node are passed over here.
        while (rest != m_restTransforms.end() && rest->first < entry.first)
            ++rest;
        if (!entry.second)
            continue;
        // The entry holds a plain pointer, while m_nodes holds the reference that keeps the node
        // alive. Any change to m_nodes therefore has to be followed by a rebuild before the list
        // is used again.
        RestEntry e;
        e.id = entry.first;
        e.node = entry.second.get();
        e.hasRest = rest != m_restTransforms.end() && rest->first == entry.first;
        if (e.hasRest)
            e.rest = rest->second;
        m_restList.push_back(e);
    }
}

// Collected materials are left alone here; apply empties them once they are written.
void Animations::reset()
{
    restoreAll();
    clearFrameTransforms();
}

void Animations::restoreAll()
{
    restoreTransforms();
    DirtyScenes dirty;
    // Node, renderable, then the sets: asked for ahead, step by step.
    const FrameTable<SavedStateSets> &saved = m_savedStateSets;
    const auto firstRenderable = [&](size_t k) -> vgx::CRenderable * {
        const vgx::CVisualNode *visual = saved.nth(k).second.visual;
        return visual && visual->GetRenderableCount() > 0 ? visual->GetRenderable(0) : nullptr;
    };
    prefetchedWalk(
        saved.size(),
        [&](size_t k) {
            const SavedStateSets &e = saved.nth(k).second;
            prefetchMeshNode(e.visual);
            prefetchBytes(e.stateSets.data(), e.stateSets.size() * sizeof(e.stateSets[0]));
        },
        [&](size_t k) { prefetchBytes(firstRenderable(k), sizeof(vgx::CRenderable)); },
        [&](size_t k) {
            const SavedStateSets &e = saved.nth(k).second;
            if (const vgx::CRenderable *r = firstRenderable(k))
                prefetchBytes(r->GetStateSet(), 64);
            if (!e.stateSets.empty())
                prefetchBytes(e.stateSets[0].get(), 64);
        },
        [&](size_t k) {
            // Only this last step changes anything; the ones before it just bring memory closer.
            if (vgx::CSceneNode *node = restoreStateSets(saved.nth(k).second))
                dirty.mark(node);
        });
    // An element can be in both tables, in which case its sets are written twice, those of the
    // texture entry last.
    for (const auto &entry : m_textureOwners)
        if (vgx::CSceneNode *node = restoreStateSets(entry.second))
            dirty.mark(node);
    // Emptied only after both walks, which read the entries in place. From here on, the next save
    // or claim for an id has to take its entry anew.
    m_savedStateSets.clear();
    m_textureOwners.clear();
}

// composeTransform multiplies onto whatever is live, so without this the motion of one frame would
// be added to the next.
void Animations::clearFrameTransforms()
{
    m_frameTransforms.clear();
}

void Animations::restoreTransforms()
{
    DirtyScenes dirty;
    static const vgx::CMatrix4f identity;
    // While no node's transform changed since the last frame was written,
    // only the nodes it moved are off their rest.
    if (m_shapeAfterApply != 0 && vgx::SceneStamp::Shape() == m_shapeAfterApply) {
        // m_moved holds indices into m_restList, which stay valid because rebuilding the list
        // clears them. The node eight places ahead is prefetched, with the bound checked first.
        for (size_t i = 0; i < m_moved.size(); ++i) {
            if (i + 8 < m_moved.size())
                prefetchNodePlace(m_restList[m_moved[i + 8]].node);
            const RestEntry &entry = m_restList[m_moved[i]];
            if (writeTransform(entry.node, entry.hasRest ? entry.rest : identity))
                dirty.mark(entry.node);
        }
    } else {
        for (size_t i = 0; i < m_restList.size(); ++i) {
            if (i + 8 < m_restList.size())
                prefetchNodePlace(m_restList[i + 8].node);
            const RestEntry &entry = m_restList[i];
            if (writeTransform(entry.node, entry.hasRest ? entry.rest : identity))
                dirty.mark(entry.node);
        }
    }
    m_moved.clear();
    m_shapeAfterApply = 0;
    // Read after the writes above, so that changes made by this pass do not count as a later
    // movement.
    m_shapeAtRest = vgx::SceneStamp::Shape();
}

// The order of calls matters: the first matrix is stored as it is and later ones are multiplied on
// the right. Composing A and then B gives A * B, and apply then writes rest * A * B.
void Animations::composeTransform(uint32_t objectId, const vgx::CMatrix4f &m)
{
    if (vgx::CMatrix4f *frame = m_frameTransforms.findLive(objectId)) {
        *frame = *frame * m;
        return;
    }
    // Whether the entry was reused does not matter, since it is overwritten whole.
    bool kept = false;
    m_frameTransforms.take(objectId, kept) = m;
}

const vgx::CMatrix4f *Animations::findFrameTransform(uint32_t objectId) const
{
    return m_frameTransforms.findLive(objectId);
}

// A missing entry reads as the identity, so the result can be multiplied without a test;
// findFrameTransform is the one that tells the two cases apart.
vgx::CMatrix4f Animations::frameTransform(uint32_t objectId) const
{
    const vgx::CMatrix4f *frame = m_frameTransforms.findLive(objectId);
    return frame ? *frame : vgx::CMatrix4f();
}

// The first call for an id since the last restoreAll makes the entry, and further ones return at
// once. The sets come from the document's record of originals and not from the node, which may
// already carry changed ones.
void Animations::saveOriginalStateSets(vgx::CSceneNode *node)
{
    if (!node)
        return;
    const uint32_t id = aniObjectId(node);
    if (m_savedStateSets.findLive(id))
        return;
    bool wasKept = false;
    SavedStateSets &entry = m_savedStateSets.take(id, wasKept);
    if (wasKept) {
        SavedStateSets *kept = &entry;
        // Texture claims use the same entry type with real times; a plain save has none.
        kept->startTime = 0;
        kept->endTime = 0;
        AniActionManager *doc = AniActionManager::instance();
        // A reused entry is still right if it belongs to the same node and document and the
        // originals' generation has not moved on. Otherwise the sets are fetched again and the new
        // origin noted.
        if (kept->node.get() != node || kept->source != doc ||
            kept->generation != AniActionManager::originalStateSetsGeneration()) {
            refill(*kept, node, doc->originalStateSets(node));
            kept->source = doc;
            kept->generation = AniActionManager::originalStateSetsGeneration();
        }
        return;
    }
    setNode(entry, node);
    entry.stateSets = AniActionManager::instance()->originalStateSets(node);
}

// Saving comes first because apply finds the visual node through the saved entry, and restoreAll
// needs that entry to undo the material. Repeated calls within a frame return the same entry, so
// several actions can add to one element's material.
NodeMaterial &Animations::nodeMaterial(vgx::CSceneNode *node)
{
    if (!node) {
        m_scratchMaterial = NodeMaterial(); // written by nobody, applied to nothing
        return m_scratchMaterial;
    }
    saveOriginalStateSets(node);
    const uint32_t id = aniObjectId(node);
    if (NodeMaterial *live = m_materials.findLive(id))
        return *live;
    bool wasKept = false;
    NodeMaterial &taken = m_materials.take(id, wasKept);
    if (wasKept) {
        NodeMaterial *kept = &taken;
        // The vectors keep their storage; the grow key frame is only read
        // with grow entries, whose writer sets it (compared first, as an
        // unchanged one is the rule).
        static const NodeMaterial blank;
        // The fields are reset one by one, so a field added to NodeMaterial has to be reset here
        // too, or it carries its value over from an earlier frame.
        kept->claimTime = blank.claimTime;
        kept->hasColor = blank.hasColor;
        kept->hasTransparency = blank.hasTransparency;
        kept->transparency = blank.transparency;
        kept->color = blank.color;
        // growStartPos and growIsGrow are not reset, as apply reads them only while this flag is
        // set.
        kept->growSettingsKnown = blank.growSettingsKnown;
        kept->growBoxes.clear();
        kept->growDirections.clear();
        kept->growRatios.clear();
        return *kept;
    }
    return taken;
}

void Animations::claimTexture(vgx::CSceneNode *node, int32_t startTime, int32_t endTime)
{
    if (!node)
        return;
    const uint32_t id = aniObjectId(node);
    // A second claim in the same frame only replaces the times, so the last one counts; the sets
    // to restore stay as first taken.
    if (SavedStateSets *live = m_textureOwners.findLive(id)) {
        live->startTime = startTime;
        live->endTime = endTime;
        return;
    }
    bool kept = false;
    SavedStateSets &entry = m_textureOwners.take(id, kept);
    entry.startTime = startTime;
    entry.endTime = endTime;
    if (kept) {
        refill(entry, node, AniActionManager::instance()->originalStateSets(node));
        return;
    }
    setNode(entry, node);
    entry.stateSets = AniActionManager::instance()->originalStateSets(node);
}

bool Animations::textureCovered(uint32_t objectId, uint32_t start, uint32_t end, uint32_t t) const
{
    const SavedStateSets *owner = m_textureOwners.findLive(objectId);
    if (!owner)
        return false;
    // Widened to 64 bits, so signed owner times and unsigned arguments compare by value. With an
    // owner of 100 to 200, the same interval is covered at any t. At t = 150, the interval 120 to
    // 180 is covered and 120 to 250 is not, as the owner ends first. An interval that does not
    // contain t, such as 300 to 400, is covered at t = 150 but not at t = 250.
    const int64_t ownStart = owner->startTime, ownEnd = owner->endTime;
    if (ownStart == int64_t(start) && ownEnd == int64_t(end))
        return true;
    if (start <= t && t <= end)
        return ownEnd >= int64_t(end);
    return int64_t(t) <= ownEnd;
}

// The caller owns the returned object. It holds the frame's data without the registered nodes, the
// rest list or the derived sets, so it serves for storage and not for applying.
Animations *Animations::snapshot() const
{
    auto *copy = new Animations;
    copy->m_restTransforms = m_restTransforms;
    copy->m_frameTransforms.assign(m_frameTransforms.begin(), m_frameTransforms.end());
    copy->m_savedStateSets.assign(m_savedStateSets.begin(), m_savedStateSets.end());
    copy->m_materials.assign(m_materials.begin(), m_materials.end());
    copy->m_textureOwners.assign(m_textureOwners.begin(), m_textureOwners.end());
    copy->m_followLinks = m_followLinks;
    return copy;
}

void Animations::restoreSnapshot(const Animations &snapshot)
{
    m_restTransforms = snapshot.m_restTransforms;
    // Rebuilt straight after the rest transforms are replaced, since the list holds copies of
    // them. It pairs them with the nodes registered now, and the cleared stamps force a full walk
    // next time. The scene itself is not written here.
    rebuildRestList();
    m_frameTransforms.assign(snapshot.m_frameTransforms.begin(), snapshot.m_frameTransforms.end());
    m_savedStateSets.assign(snapshot.m_savedStateSets.begin(), snapshot.m_savedStateSets.end());
    m_materials.assign(snapshot.m_materials.begin(), snapshot.m_materials.end());
    m_textureOwners.assign(snapshot.m_textureOwners.begin(), snapshot.m_textureOwners.end());
    m_followLinks = snapshot.m_followLinks;
}

vgx::CSceneNode *Animations::restoreStateSets(const SavedStateSets &entry)
{
    vgx::CVisualNode *visual = entry.visual;
    if (!visual)
        return nullptr;
    const int count = visual->GetRenderableCount();
    // Sets and renderables are paired by position, so nothing is put back when their numbers
    // differ. The node is returned even then, and the caller marks its scene.
    if (count != 0 && size_t(count) == entry.stateSets.size()) {
        for (int i = 0; i < count; ++i)
            if (vgx::CRenderable *r = visual->GetRenderable(i))
                r->SetStateSet(entry.stateSets[size_t(i)].get());
    }
    return visual;
}

void Animations::apply(uint32_t t)
{
    // Shared by all three phases, so a scene touched by several of them is told once, on return.
    DirtyScenes dirty;
    // Which nodes stand off their rest after this frame is known when it
    // was before: all at rest since the reset, or the last frame's moved
    // ones (a frame without transforms moves none).
    const uint64_t shape = vgx::SceneStamp::Shape();
    const bool atRest = m_shapeAtRest != 0 && shape == m_shapeAtRest;
    bool movedKnown = atRest || (m_shapeAfterApply != 0 && shape == m_shapeAfterApply);
    bool followed = false;
    if (atRest)
        m_moved.clear();
    if (!m_frameTransforms.empty()) {
        // Phase 1: rest x frame transform on every registered node.
        // Both lists are ordered by id: walked side by side. While no
        // node's transform changed since they were all put at rest, the
        // nodes without a frame transform stand there still: only the
        // others are looked at.
        m_moved.clear();
        movedKnown = true;
        auto frame = m_frameTransforms.begin();
        vgx::CMatrix4f product;
        for (size_t r = 0; r < m_restList.size(); ++r) {
            const RestEntry &entry = m_restList[r];
            // Passes over frame transforms whose id has no registered node.
            while (frame != m_frameTransforms.end() && frame->first < entry.id)
                ++frame;
            // Nothing further on has a frame transform, and the remaining nodes already stand at
            // rest.
            if (atRest && frame == m_frameTransforms.end())
                break;
            const bool hasFrame = frame != m_frameTransforms.end() && frame->first == entry.id;
            if (atRest && !hasFrame)
                continue;
            if (r + 8 < m_restList.size())
                prefetchNodePlace(m_restList[r + 8].node);
            vgx::CSceneNode *node = entry.node;
            // Written from where the matrix stands: no copy per node.
            static const vgx::CMatrix4f identity;
            const vgx::CMatrix4f *m = &identity;
            if (entry.hasRest && hasFrame) {
                product = entry.rest * frame->second;
                m = &product;
            } else if (hasFrame) {
                m = &frame->second;
            } else if (entry.hasRest) {
                m = &entry.rest;
            }
            // Listed even if the write below is skipped: a node that holds the same matrix as in
            // the last frame is still off its rest, and the next restore has to find it.
            if (hasFrame)
                m_moved.push_back(uint32_t(r));
            if (writeTransform(node, *m))
                dirty.mark(node);
        }
        // Phase 2: followers move with their targets.
        const float tf = float(t);
        // This needs the transforms of phase 1: a follower starts from what was just written, its
        // rest or its own animation. If that were not set anew each frame, the target's motion
        // would pile up.
        for (const auto &target : m_followLinks) {
            const vgx::CMatrix4f *frame = m_frameTransforms.findLive(target.first);
            if (!frame)
                continue;
            for (const auto &follower : target.second) {
                const FollowLink &link = follower.second;
                if (tf < link.startTime)
                    continue;
                auto it = m_nodes.find(follower.first);
                if (it == m_nodes.end() || !it->second)
                    continue;
                vgx::CSceneNode *node = it->second.get();
                const vgx::CMatrix4f *own = node->GetTransform();
                const vgx::CMatrix4f c = own ? *own : vgx::CMatrix4f();
                // Once the link has ended, the target's stored end position is used, so the
                // follower stays where it was left while the target moves on.
                const vgx::CMatrix4f &now = tf <= link.endTime ? *frame : link.targetAtEnd;
                // The factor is the target's motion since the link began. It is the identity while
                // the target stands at targetAtStart, so the follower does not jump. With pure
                // shifts, a target at 10 at the start and at 25 now moves the follower by 15.
                node->SetTransform(c * (now * link.targetAtStart.Inverse()));
                dirty.mark(node);
                followed = true;
            }
        }
    }

    // Phase 3: materials and clip planes.
    // The document's nodes and the materials are both ordered by id.
    // A walk of the map itself chases a pointer per node: with 10^5 nodes
    // that is most of a tick.
    const std::map<uint32_t, AniNodePtr> &nodeMap = AniActionManager::instance()->nodeMap();
    // Both places that change the node map bump this generation.
    if (m_docNodesGeneration != AniActionManager::originalStateSetsGeneration() ||
        m_docNodes.size() != nodeMap.size()) {
        m_docNodes.clear();
        m_docNodes.reserve(nodeMap.size());
        for (const auto &entry : nodeMap)
            m_docNodes.emplace_back(entry.first, entry.second.get());
        m_docNodesGeneration = AniActionManager::originalStateSetsGeneration();
    }
    const std::vector<std::pair<uint32_t, vgx::CSceneNode *>> &docNodes = m_docNodes;
    // Only moves forward, so the last step of the walk below has to take the materials in
    // ascending id order.
    auto docNode = docNodes.begin();
    // Every element with a material had its sets saved: the saved entry
    // knows the node as a visual node.
    // The node, its first renderable and that one's sets are asked for
    // ahead, step by step, as the walk reaches them.
    const auto savedVisual = [this](size_t k) -> vgx::CVisualNode * {
        const SavedStateSets *saved = m_savedStateSets.findLive(m_materials.nth(k).first);
        return saved ? saved->visual : nullptr;
    };
    const auto firstRenderable = [&](size_t k) -> vgx::CRenderable * {
        const vgx::CVisualNode *visual = savedVisual(k);
        return visual && visual->GetRenderableCount() > 0 ? visual->GetRenderable(0) : nullptr;
    };
    const auto prefetchDerived = [this](size_t k) {
        const uint32_t id = m_materials.nth(k).first;
        for (const DerivedTable *table : {&m_clippedSets, &m_fadedSets})
            if (const std::vector<DerivedSet> *sets = table->findAny(id))
                if (!sets->empty()) {
                    prefetchBytes(sets->front().derived.get(), 64);
                    prefetchBytes(sets->front().source.get(), 64);
                }
    };
    const auto prefetchLists = [this](size_t k) {
        const uint32_t id = m_materials.nth(k).first;
        for (const DerivedTable *table : {&m_clippedSets, &m_fadedSets})
            if (const std::vector<DerivedSet> *sets = table->findAny(id))
                prefetchBytes(sets->data(), sizeof(DerivedSet));
    };
    prefetchedWalk(
        m_materials.size(), [&](size_t k) { prefetchMeshNode(savedVisual(k)); },
        [&](size_t k) {
            prefetchBytes(firstRenderable(k), sizeof(vgx::CRenderable));
            prefetchLists(k);
        },
        [&](size_t k) {
            if (const vgx::CRenderable *r = firstRenderable(k))
                prefetchBytes(r->GetStateSet(), 64);
            prefetchDerived(k);
        },
        [&](size_t k) {
            const auto &entry = m_materials.nth(k);
            while (docNode != docNodes.end() && docNode->first < entry.first)
                ++docNode;
            // A material whose id is not in the document's node map is skipped.
            if (docNode == docNodes.end() || docNode->first != entry.first)
                return;
            vgx::CSceneNode *node = docNode->second;
            const SavedStateSets *saved = m_savedStateSets.findLive(entry.first);
            // The saved cast holds only for the node it was made from; if the id now belongs to
            // another node, that one is cast afresh.
            auto *visual = saved && saved->node.get() == node ? saved->visual : dynamic_cast<vgx::CVisualNode *>(node);
            if (!visual)
                return;
            const NodeMaterial &mat = entry.second;
            // A member, so its storage lasts from node to node, and also the way the planes reach
            // clippedSet, which reads m_planes. It has to be filled before that call.
            std::vector<PlaneCoefficients> &planes = m_planes;
            planes.clear();
            const bool grows = !mat.growBoxes.empty();
            const bool known = mat.growSettingsKnown;
            const int startPos = grows ? (known ? mat.growStartPos : mat.growKeyFrame.startPos()) : 0;
            const bool isGrow = grows && (known ? mat.growIsGrow : mat.growKeyFrame.isGrow());
            // Stops at the shortest of the three lists, so an incomplete entry adds no plane.
            for (size_t j = 0; j < mat.growBoxes.size() && j < mat.growDirections.size() && j < mat.growRatios.size(); ++j)
                planes.push_back(growPlane(mat.growBoxes[j], mat.growDirections[j], mat.growRatios[j], startPos, isGrow));
            for (int i = 0; i < visual->GetRenderableCount(); ++i) {
                vgx::CRenderable *r = visual->GetRenderable(i);
                vgx::CStateSet *set = r ? r->GetStateSet() : nullptr;
                if (!set)
                    continue;
                // A colour replaces the element's own set altogether, with the transparency as its
                // alpha, and the fading branch below is skipped.
                if (mat.hasColor) {
                    vgx::CColor c = mat.color;
                    if (mat.hasTransparency)
                        c.a = uint8_t(mat.transparency & 0xFF);
                    vgx::CRefPtr<vgx::CStateSet> m = MaterialLibrary::instance()->GetColorMaterial(c);
                    if (!planes.empty())
                        m = clippedSet(entry.first, i, m.get());
                    // With planes, the set is written even if the pointer is unchanged, because
                    // the reused copy has new plane values and the scene must be told.
                    if (m.get() != set || !planes.empty()) {
                        r->SetStateSet(m.get());
                        dirty.mark(visual);
                    }
                    continue;
                }
                vgx::CRefPtr<vgx::CStateSet> current = set;
                if (!planes.empty()) {
                    // The planes go onto a copy, so the original set that restoreAll puts back
                    // stays without them. Fading then works on this copy and keeps the planes.
                    vgx::CRefPtr<vgx::CStateSet> s = clippedSet(entry.first, i, current.get());
                    r->SetStateSet(s.get());
                    dirty.mark(visual);
                    current = s;
                }
                if (mat.hasTransparency && int(current->GetDiffuse().a) != mat.transparency) {
                    vgx::CColor diffuse = current->GetDiffuse();
                    diffuse.a = uint8_t(mat.transparency & 0xFF);
                    // Only the diffuse colour differs between two frames of one
                    // branch: the copy of the last frame is taken again.
                    const int branch = diffuse.a == 255 ? 1 : 0;
                    DerivedSet &d = derivedSlot(m_fadedSets, entry.first, i);
                    if (!d.derived || d.source.get() != current.get() || d.version != current->Version() || d.shape != branch) {
                        d.source = current;
                        d.version = current->Version();
                        d.shape = branch;
                        d.derived = current->Clone();
                    }
                    vgx::CRefPtr<vgx::CStateSet> s = d.derived;
                    s->SetDiffuse(diffuse);
                    if (diffuse.a == 255) {
                        s->SetSceneBlending(5);
                        s->SetDepthWriteEnabled(true);
                    } else {
                        // Without depth writes, a see-through surface does not hide what is drawn
                        // behind it later.
                        s->SetSceneBlending(0);
                        s->SetDepthTestEnabled(true);
                        s->SetDepthWriteEnabled(false);
                    }
                    r->SetStateSet(s.get());
                    dirty.mark(visual);
                }
            }
        });
    // The next frame collects its materials from nothing. The saved state sets stay, as restoreAll
    // still needs them.
    m_materials.clear();
    // Followers are not listed: after them the next reset walks every node.
    m_shapeAfterApply = movedKnown && !followed ? vgx::SceneStamp::Shape() : 0;
}

// The list grows to reach the renderable's index, which can move its elements, so a returned
// reference holds only until the next call for the same id.
Animations::DerivedSet &Animations::derivedSlot(DerivedTable &table, uint32_t id, int renderable)
{
    std::vector<DerivedSet> &sets = table.slot(id);
    if (sets.size() <= size_t(renderable))
        sets.resize(size_t(renderable) + 1);
    return sets[size_t(renderable)];
}

vgx::CStateSet *Animations::clippedSet(uint32_t id, int renderable, vgx::CStateSet *source)
{
    DerivedSet &d = derivedSlot(m_clippedSets, id, renderable);
    const int shape = int(m_planes.size());
    // Same source, no edit since, and the same number of planes: only the plane values can differ,
    // so the copy is reused and a clone per frame is saved.
    if (d.derived && d.source.get() == source && d.version == source->Version() && d.shape == shape) {
        setClipPlanes(d.derived.get(), m_planes);
        return d.derived.get();
    }
    // The slot keeps a reference to the source, so its address cannot pass to another set and make
    // the pointer test above match by accident. The slot owns the copy too, and the returned
    // pointer is valid while the slot keeps it.
    d.source = source;
    d.version = source->Version();
    d.shape = shape;
    d.derived = source->Clone();
    clipSetup(d.derived.get(), m_planes);
    return d.derived.get();
}
