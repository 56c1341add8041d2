// Binding the document to the scene nodes of a loaded model.
#include "AniActionManager.h"

#include "AniActionFollow.h"
#include "AniActionKinds.h"
#include "Animations.h"

#include <GeometryHelpers.h>
#include <GroupNodeAni.h>
#include <ProgressBar.h>
#include <VisualNodeAni.h>

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CPrimitiveRenderable.h>

#include <QApplication>

#include <cmath>

#include <memory>
#include <optional>

namespace {

constexpr float kNormalTolerance = 1.1920929e-7f;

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
        auto *mesh = dynamic_cast<VisualNodeAni *>(&node);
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
                auto *group = dynamic_cast<GroupNodeAni *>(p);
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
            m_last = m_groups.try_emplace(key).first;
            m_lastKnown = true;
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

// The progress window, where there is a screen to show it on.
std::unique_ptr<ProgressBar> showProgress()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    auto bar = std::make_unique<ProgressBar>(nullptr, 0, 100);
    bar->UpdatePrompt(QString::fromUtf8("正在构造场景..."));
    bar->ShowImmediately();
    return bar;
}

bool isAffine(const vgx::CMatrix4f &m)
{
    return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[11] == 0.0f && m.m[15] == 1.0f;
}

// World transform into the vertices and normals of every mesh of the node.
void bake(vgx::CSceneNode *node, const vgx::CMatrix4f &m)
{
    node->SetTransform(vgx::CMatrix4f());
    auto *visual = dynamic_cast<vgx::CVisualNode *>(node);
    if (!visual)
        return;
    const bool affine = isAffine(m);
    const float *a = m.m;
    for (int i = 0; i < visual->GetRenderableCount(); ++i) {
        auto *prim = dynamic_cast<vgx::CPrimitiveRenderable *>(visual->GetRenderable(i));
        if (!prim)
            continue;
        const std::vector<vgx::CVec3f> &src = static_cast<const vgx::CPrimitiveRenderable *>(prim)->GetVertexArray();
        std::vector<vgx::CVec3f> baked(src.size());
        if (affine) {
            for (size_t k = 0; k < src.size(); ++k) {
                const vgx::CVec3f &p = src[k];
                baked[k] = {p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12], p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
                            p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]};
            }
        } else {
            for (size_t k = 0; k < src.size(); ++k)
                baked[k] = m.TransformPoint(src[k]);
        }
        // A new buffer of its own: a shared one would be copied first only
        // to be overwritten.
        prim->SetVertexIndexBufferData(new vgx::CVertexBufferData(std::move(baked)), prim->GetIndexBufferData());
        const std::vector<vgx::CVec3f> &normalsIn =
            static_cast<const vgx::CPrimitiveRenderable *>(prim)->GetNormalArray();
        if (!normalsIn.empty()) {
            std::vector<vgx::CVec3f> normals(normalsIn.size());
            for (size_t k = 0; k < normalsIn.size(); ++k) {
                const vgx::CVec3f &n = normalsIn[k];
                vgx::CVec3f d(n.x * a[0] + n.y * a[4] + n.z * a[8], n.x * a[1] + n.y * a[5] + n.z * a[9],
                              n.x * a[2] + n.y * a[6] + n.z * a[10]);
                GlobalUtils::normalizeVector3f(d, kNormalTolerance);
                normals[k] = d;
            }
            prim->SetNormalArray(std::move(normals));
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

std::vector<AniNodePtr> AniActionManager::buildSceneNodes(vgx::CGroupNode *root, vgx::CGroupNode *target)
{
    std::vector<AniNodePtr> result;
    if (!root)
        return result;
    std::unique_ptr<ProgressBar> progress = showProgress();

    std::map<QString, AniNodeList> groups;
    collectNodesByKey(root, groups);
    std::vector<std::pair<AniNodePtr, std::optional<vgx::CMatrix4f>>> all;
    for (const auto &group : groups)
        for (const AniNodePtr &node : group.second)
            all.emplace_back(node, std::nullopt);
    for (auto &entry : all) {
        if (const vgx::CMatrix4f *m = entry.first->GetAbsoluteTransform())
            entry.second = *m;
        entry.first->SetParent(nullptr);
    }
    if (progress)
        progress->SetMaxRange(int(all.size()));
    for (auto &entry : all) {
        if (progress)
            progress->GotoNextPos();
        if (entry.second && !nearIdentity(*entry.second))
            bake(entry.first.get(), *entry.second);
    }

    uint32_t id = 0;
    for (const auto &group : groups) {
        if (group.first.isEmpty() || group.second.size() == 1) {
            for (const AniNodePtr &node : group.second) {
                if (target)
                    target->AddChild(node.get());
                node->Tag().SetObjID(id++);
                result.push_back(node);
            }
            continue;
        }
        vgx::CRefPtr<VisualNodeAni> merged(new VisualNodeAni);
        merged->Tag().SetObjID(id++);
        merged->name = group.first;
        for (const AniNodePtr &node : group.second) {
            auto *visual = dynamic_cast<vgx::CVisualNode *>(node.get());
            if (!visual)
                continue;
            for (int i = 0; i < visual->GetRenderableCount(); ++i)
                if (auto *src = dynamic_cast<const vgx::CPrimitiveRenderable *>(visual->GetRenderable(i)))
                    merged->AddRenderable(copyForMerge(*src));
        }
        if (target)
            target->AddChild(merged.get());
        result.emplace_back(merged.get());
    }
    return result;
}

void AniActionManager::rebuildNodeMap(const AniNodeList &nodes)
{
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
}

void AniActionManager::setModel(vgx::CGroupNode *root, vgx::CGroupNode *target)
{
    const std::vector<AniNodePtr> nodes = buildSceneNodes(root, target);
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
