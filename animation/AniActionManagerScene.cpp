// Binding the document to the scene nodes of a loaded model.
#include "AniActionManager.h"

#include "AniActionFollow.h"
#include "AniActionKinds.h"
#include "AniProgress.h"
#include "Animations.h"

#include <GeometryHelpers.h>
#include <GroupNodeAni.h>
#include <VisualNodeAni.h>

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CViewer.h>

#include <cmath>

#include <memory>
#include <optional>
#include <typeinfo>

namespace {

constexpr float kNormalTolerance = 1.1920929e-7f;

// dynamic_cast, with the exact class tried first (the common case, and
// far cheaper).
template <class T, class U>
T *as(U *p)
{
    if (!p)
        return nullptr;
    if (typeid(*p) == typeid(T))
        return static_cast<T *>(p);
    return dynamic_cast<T *>(p);
}

// Files every element mesh of a tree under its grouping key.
class KeyCollector : public vgx::CNodeVisitor
{
public:
    KeyCollector(std::map<QString, AniNodeList> &groups, bool byPart)
        : vgx::CNodeVisitor(ALL_NODES), m_groups(groups), m_byPart(byPart)
    {
    }
    using vgx::CNodeVisitor::apply;
    void apply(vgx::CVisualNode &node) override
    {
        auto *mesh = as<VisualNodeAni>(&node);
        if (!mesh)
            return;
        // The outermost named element group decides. The meshes of one
        // element come one after another: the walk up is taken once per
        // parent, and the group's entry is found once per run of them.
        vgx::CGroupNode *parent = node.GetParent();
        if (!m_parentKnown || parent != m_parent) {
            m_parent = parent;
            m_parentKnown = true;
            m_groupKey.clear();
            m_hasGroupKey = false;
            for (vgx::CGroupNode *p = parent; p; p = p->GetParent()) {
                auto *group = as<GroupNodeAni>(p);
                if (!group)
                    break;
                if (!group->name.isEmpty()) {
                    m_groupKey = group->name;
                    m_hasGroupKey = true;
                }
            }
        }
        const QString &key = m_byPart ? m_empty : (m_hasGroupKey ? m_groupKey : mesh->name);
        if (!m_lastKnown || m_last->first != key) {
            // Keys mostly come in ascending order: tried at the end first.
            const size_t before = m_groups.size();
            m_last = m_groups.try_emplace(m_groups.end(), key);
            m_lastKnown = true;
            // A new element's meshes are mostly its parent's children.
            if (m_groups.size() != before && parent)
                m_last->second.reserve(size_t(parent->NumChildren()));
        }
        m_last->second.emplace_back(&node);
    }

private:
    std::map<QString, AniNodeList> &m_groups;
    bool m_byPart;
    vgx::CGroupNode *m_parent = nullptr;
    bool m_parentKnown = false;
    QString m_groupKey;
    bool m_hasGroupKey = false;
    const QString m_empty;
    std::map<QString, AniNodeList>::iterator m_last;
    bool m_lastKnown = false;
};

// Keeps the view from drawing while the scene is built: the model tree
// changes at every step, and each step of the progress window lets the
// view's events through.
class ViewerLock
{
public:
    explicit ViewerLock(vgx::CViewer *viewer) : m_viewer(viewer)
    {
        if (m_viewer)
            m_viewer->LockAll();
    }
    ~ViewerLock()
    {
        if (m_viewer)
            m_viewer->UnlockAll();
    }
    ViewerLock(const ViewerLock &) = delete;
    ViewerLock &operator=(const ViewerLock &) = delete;

private:
    vgx::CViewer *m_viewer;
};

bool isAffine(const vgx::CMatrix4f &m)
{
    return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[11] == 0.0f && m.m[15] == 1.0f;
}

void transformPoints(std::vector<vgx::CVec3f> &points, const vgx::CMatrix4f &m)
{
    if (!isAffine(m)) {
        for (vgx::CVec3f &p : points)
            p = m.TransformPoint(p);
        return;
    }
    // Held in locals: the compiler cannot tell the matrix from the points.
    const float a0 = m.m[0], a1 = m.m[1], a2 = m.m[2], a4 = m.m[4], a5 = m.m[5], a6 = m.m[6];
    const float a8 = m.m[8], a9 = m.m[9], a10 = m.m[10], a12 = m.m[12], a13 = m.m[13], a14 = m.m[14];
    for (vgx::CVec3f &p : points) {
        const float x = p.x, y = p.y, z = p.z;
        p.x = x * a0 + y * a4 + z * a8 + a12;
        p.y = x * a1 + y * a5 + z * a9 + a13;
        p.z = x * a2 + y * a6 + z * a10 + a14;
    }
}

// World transform into the vertices and normals of every mesh of the node.
// Arrays the mesh holds alone are changed in place; a shared vertex buffer
// is replaced by a baked one of the mesh's own.
void bake(vgx::CVisualNode *visual, const vgx::CMatrix4f &m)
{
    visual->SetTransform(vgx::CMatrix4f());
    const float *a = m.m;
    for (int i = 0; i < visual->GetRenderableCount(); ++i) {
        auto *prim = as<vgx::CPrimitiveRenderable>(visual->GetRenderable(i));
        if (!prim)
            continue;
        vgx::CVertexBufferData *vb = prim->GetVertexBufferData();
        if (vb && vb->RefCount() == 1) {
            transformPoints(vb->GetData(), m);
            prim->SetDirty();
        } else {
            std::vector<vgx::CVec3f> baked = static_cast<const vgx::CPrimitiveRenderable *>(prim)->GetVertexArray();
            transformPoints(baked, m);
            prim->SetVertexIndexBufferData(new vgx::CVertexBufferData(std::move(baked)), prim->GetIndexBufferData());
        }
        if (!static_cast<const vgx::CPrimitiveRenderable *>(prim)->GetNormalArray().empty()) {
            const float a0 = a[0], a1 = a[1], a2 = a[2], a4 = a[4], a5 = a[5], a6 = a[6];
            const float a8 = a[8], a9 = a[9], a10 = a[10];
            for (vgx::CVec3f &n : prim->GetNormalArray()) {
                vgx::CVec3f d(n.x * a0 + n.y * a4 + n.z * a8, n.x * a1 + n.y * a5 + n.z * a9,
                              n.x * a2 + n.y * a6 + n.z * a10);
                GlobalUtils::normalizeVector3f(d, kNormalTolerance);
                n = d;
            }
        }
    }
}

// A copy of a mesh for a merged element node; the state set is shared.
vgx::CPrimitiveRenderable *copyForMerge(const vgx::CPrimitiveRenderable &src)
{
    auto *copy = new vgx::CPrimitiveRenderable(7, 1, false);
    if (src.GetVertexBufferData() && src.GetIndexBufferData()) {
        // Shared rather than cloned: the source mesh leaves the scene, and
        // buffers are copied on the first write while shared.
        copy->SetVertexIndexBufferData(src.GetVertexBufferData(), src.GetIndexBufferData());
    } else {
        copy->SetVertexArray(src.GetVertexArray(), true);
        copy->SetIndexArray(src.GetIndexArray(), true);
    }
    copy->SetPrimitiveType(src.GetPrimitiveType());
    if (!src.GetTextureArray(0).empty())
        copy->SetTextureArray(0, src.GetTextureArray(0));
    copy->SetNormalArray(src.GetNormalArray());
    copy->SetStateSet(src.GetStateSet());
    return copy;
}

// Whether a source mesh can pass into the merged node itself: its node is
// the only holder and a copy would hold the same.
bool movableForMerge(const vgx::CPrimitiveRenderable &src)
{
    return src.RefCount() == 1 && typeid(src) == typeid(vgx::CPrimitiveRenderable) && src.GetVertexBufferData() &&
           src.GetIndexBufferData() && src.GetVertexDeclaration() == 7 && src.GetTextureSetCount() == 1 &&
           src.GetTextureArrayCount() <= 1 && src.GetColorArray().empty() && src.GetPriority() == 0;
}

// Identity within float noise: diagonal within 2^-22 of 1, the other
// twelve elements' squares summing to at most 2^-44.
bool nearIdentity(const vgx::CMatrix4f &m)
{
    double off = 0;
    for (int i = 0; i < 16; ++i) {
        if (i % 5 == 0) {
            if (std::fabs(double(m.m[i]) - 1.0) > 2.384185791015625e-7)
                return false;
        } else {
            off += double(m.m[i]) * double(m.m[i]);
        }
    }
    return off <= 5.684342e-14;
}

} // namespace

void AniActionManager::collectNodesByKey(vgx::CSceneNode *node, std::map<QString, AniNodeList> &groups)
{
    KeyCollector collector(groups, instance()->isByPart());
    collector.visit(node);
}

std::vector<AniNodePtr> AniActionManager::buildSceneNodes(vgx::CGroupNode *root, vgx::CGroupNode *target,
                                                          AniProgress *progress)
{
    std::vector<AniNodePtr> result;
    if (!root)
        return result;
    const ViewerLock lock(Animations::instance()->viewer());

    std::map<QString, AniNodeList> groups;
    collectNodesByKey(root, groups);
    size_t total = 0;
    for (const auto &group : groups)
        total += group.second.size();
    if (progress)
        progress->setSteps(int(total));
    // One group after the other, while its meshes are at hand: each mesh's
    // world transform is taken before it leaves the model tree and baked
    // into it; then the group becomes its node, and merged meshes are let
    // go. A mesh without a transform of its own has its parent's: that is
    // found once for a run of siblings.
    const vgx::CGroupNode *lastParent = nullptr;
    std::optional<vgx::CMatrix4f> parentWorld;
    uint32_t id = 0;
    result.reserve(groups.size());
    std::vector<vgx::CRenderable *> handedOn;
    for (auto &group : groups) {
        // Only element meshes are filed into the groups.
        int renderables = 0;
        for (const AniNodePtr &node : group.second) {
            auto *mesh = static_cast<VisualNodeAni *>(node.get());
            std::optional<vgx::CMatrix4f> world;
            const vgx::CGroupNode *parent = mesh->GetParent();
            if (mesh->GetTransform() || !parent) {
                if (const vgx::CMatrix4f *m = mesh->GetAbsoluteTransform())
                    world = *m;
            } else {
                if (parent != lastParent) {
                    lastParent = parent;
                    const vgx::CMatrix4f *m = parent->GetAbsoluteTransform();
                    parentWorld = m ? std::optional<vgx::CMatrix4f>(*m) : std::nullopt;
                }
                world = parentWorld;
            }
            mesh->SetParent(nullptr);
            if (progress)
                progress->step();
            if (world && !nearIdentity(*world))
                bake(mesh, *world);
            renderables += mesh->GetRenderableCount();
        }

        if (group.first.isEmpty() || group.second.size() == 1) {
            for (const AniNodePtr &node : group.second) {
                node->Tag().SetObjID(id++);
                result.push_back(node);
            }
            group.second = AniNodeList();
            continue;
        }
        vgx::CRefPtr<VisualNodeAni> merged(new VisualNodeAni);
        merged->Tag().SetObjID(id++);
        merged->name = group.first;
        merged->ReserveRenderables(renderables);
        for (const AniNodePtr &node : group.second) {
            auto *mesh = static_cast<VisualNodeAni *>(node.get());
            for (int i = 0; i < mesh->GetRenderableCount(); ++i) {
                auto *src = as<vgx::CPrimitiveRenderable>(mesh->GetRenderable(i));
                if (!src)
                    continue;
                if (movableForMerge(*src)) {
                    merged->AddRenderable(src);
                    handedOn.push_back(src);
                } else {
                    merged->AddRenderable(copyForMerge(*src));
                }
            }
            // A mesh handed on belongs to the merged node alone.
            if (handedOn.size() == size_t(mesh->GetRenderableCount()))
                mesh->RemoveAllRenderables();
            else
                for (vgx::CRenderable *r : handedOn)
                    mesh->RemoveRenderable(r);
            handedOn.clear();
        }
        group.second = AniNodeList();
        result.emplace_back(merged.get());
    }
    // The target is filled once all is built: the progress window lets the
    // view draw, and a growing scene would be drawn at every step.
    if (target)
        for (const AniNodePtr &node : result)
            target->AddChild(node.get());
    return result;
}

void AniActionManager::rebuildNodeMap(const AniNodeList &nodes)
{
    m_nodeIndex.clear();
    m_mapNode.clear();
    m_hashStateSet.clear();
    ++s_stateSetsGeneration;
    m_mapKeyNode.clear();
    for (const AniNodePtr &node : nodes) {
        if (!node)
            continue;
        m_mapNode[aniObjectId(node.get())] = node;
        saveOriginalStateSets(node.get());
    }
    for (const AniNodePtr &node : nodes)
        if (auto *mesh = dynamic_cast<VisualNodeAni *>(node.get()))
            m_mapKeyNode[mesh->name] = node;
    m_nodeIndex.clear();
    m_nodeIndex.reserve(m_mapNode.size());
    for (const auto &entry : m_mapNode)
        m_nodeIndex.emplace_back(entry.first, entry.second.get());
}

void AniActionManager::setModel(vgx::CGroupNode *root, vgx::CGroupNode *target, AniProgress *progress)
{
    const std::vector<AniNodePtr> nodes = buildSceneNodes(root, target, progress);
    Animations::instance()->registerNodes(nodes);
    // The new build hands out object ids from 0 again: boxes cached for the
    // former model would stand for other elements now.
    m_mapNodeBox.clear();
    std::map<QString, AniNodePtr> keyed;
    for (const AniNodePtr &node : nodes)
        if (auto *mesh = dynamic_cast<VisualNodeAni *>(node.get()))
            keyed[mesh->name] = node;

    for (const auto &entry : m_mapAction) {
        AniAction *action = entry.second;
        if (!action)
            continue;
        auto *follow = dynamic_cast<AniActionFollow *>(action);
        if (follow && action->aniType() == AniKindFollow && follow->targetNodeId() >= 0) {
            if (auto *old = dynamic_cast<VisualNodeAni *>(nodeById(uint32_t(follow->targetNodeId())))) {
                auto it = keyed.find(old->name);
                follow->setTargetNodeId(it != keyed.end() ? int(aniObjectId(it->second.get())) : -1);
            }
        }
        // Every action is re-linked, follow actions without a target too,
        // so that none keeps nodes of the former model.
        AniNodeList related = action->relatedNodes();
        for (size_t i = 0; i < related.size();) {
            auto *mesh = dynamic_cast<VisualNodeAni *>(related[i].get());
            if (!mesh) {
                ++i;
                continue;
            }
            auto it = keyed.find(mesh->name);
            if (it != keyed.end()) {
                related[i] = it->second;
                ++i;
            } else {
                related.erase(related.begin() + long(i));
            }
        }
        action->relinkRelatedNodes(related);
        action->changed(false);
    }
    clearRedoStack();
    clearUndoStack();
    rebuildNodeMap(nodes);
    rebuildFollowLinks();
    applyAt(m_unCurTime, true, true, false);
}
