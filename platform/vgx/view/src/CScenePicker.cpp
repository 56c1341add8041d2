#include "vgx/CScenePicker.h"

#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CTriangleBVH.h>
#include <vgx/CVisualNode.h>
#include <vgx/SceneStamp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vgx {

namespace {

void gather(CSceneNode *n, std::vector<CVisualNode *> &out)
{
    if (!n || !n->IsVisible()) return;
    if (auto *v = dynamic_cast<CVisualNode *>(n)) out.push_back(v);
    if (auto *g = dynamic_cast<CGroupNode *>(n)) {
        // Shared subtrees are picked through their placed copy's HitTestEX.
        if (dynamic_cast<CRefGroupNode *>(g)) return;
        for (int i = 0; i < g->NumChildren(); ++i) gather(g->GetChild(i), out);
    }
}

void gatherRefGroups(CSceneNode *n, std::vector<CRefGroupNode *> &out)
{
    if (!n || !n->IsVisible()) return;
    if (auto *r = dynamic_cast<CRefGroupNode *>(n)) {
        out.push_back(r);
        return;
    }
    if (auto *g = dynamic_cast<CGroupNode *>(n))
        for (int i = 0; i < g->NumChildren(); ++i) gatherRefGroups(g->GetChild(i), out);
}

} // namespace

void CScenePicker::VisibleVisualNodes(CScene *scene, std::vector<CVisualNode *> &out)
{
    if (scene) gather(scene->GetRootNode(), out);
}

void CScenePicker::rebuild(CScene *scene)
{
    m_nodes.clear();
    m_boxes.clear();
    m_order.clear();
    m_tree.clear();
    m_unbounded.clear();
    std::vector<CVisualNode *> all;
    VisibleVisualNodes(scene, all);
    for (CVisualNode *v : all) {
        if (v->IsScreenAligned()) continue;
        const CBox3f b = v->GetBoundingBox();
        if (!b.IsValid()) {
            m_unbounded.push_back(v);
            continue;
        }
        m_nodes.push_back(v);
        m_boxes.push_back(b);
    }
    m_order.resize(m_nodes.size());
    for (uint32_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
    if (!m_nodes.empty()) {
        m_tree.reserve(m_nodes.size() / 2 + 1);
        build(0, uint32_t(m_nodes.size()));
    }
    m_stamp = SceneStamp::Current();
    m_scene = scene;
}

uint32_t CScenePicker::build(uint32_t first, uint32_t count)
{
    const uint32_t idx = uint32_t(m_tree.size());
    m_tree.emplace_back();
    CBox3f box, centres;
    for (uint32_t i = first; i < first + count; ++i) {
        box.AddBox(m_boxes[m_order[i]]);
        centres.AddPoint(m_boxes[m_order[i]].Center());
    }
    m_tree[idx].box = box;
    if (count <= 4) {
        m_tree[idx].first = first;
        m_tree[idx].count = count;
        return idx;
    }
    const CVec3f e = centres.Size();
    const int axis = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
    const uint32_t mid = first + count / 2;
    std::nth_element(m_order.begin() + first, m_order.begin() + mid, m_order.begin() + first + count,
                     [&](uint32_t a, uint32_t b) { return m_boxes[a].Center()[axis] < m_boxes[b].Center()[axis]; });
    const uint32_t l = build(first, mid - first);
    const uint32_t r = build(mid, first + count - mid);
    m_tree[idx].left = l;
    m_tree[idx].right = r;
    return idx;
}

std::vector<RaySceneQueryResult> CScenePicker::Pick(CScene *scene, const CRay3f &ray, CVisualNodeFilter *nodeFilter,
                                                    CRenderableFilter *renderableFilter, const Tolerance &tolerance,
                                                    bool nearestPerNode, bool firstOnly)
{
    std::vector<RaySceneQueryResult> results;
    if (!scene) return results;
    if (m_stamp != SceneStamp::Current() || m_scene != scene) rebuild(scene);
    const CVec3f o = ray.Start();
    const CVec3f d = ray.Direction();
    if (d.SquaredLength() == 0) return results;
    const CVec3f inv(d.x != 0 ? 1 / d.x : std::numeric_limits<float>::infinity(),
                     d.y != 0 ? 1 / d.y : std::numeric_limits<float>::infinity(),
                     d.z != 0 ? 1 / d.z : std::numeric_limits<float>::infinity());
    const float maxT = (ray.End() - ray.Start()).Length() * 1.001f;

    auto testNode = [&](CVisualNode *v, float entry) {
        if (nodeFilter && nodeFilter->Filter(v)) return;
        const float tol = tolerance ? tolerance(o + d * std::max(0.0f, entry)) : 0.0f;
        const size_t before = results.size();
        v->HitTestEX(ray, results, tol, 0, renderableFilter);
        for (size_t i = before; i < results.size(); ++i)
            if (!results[i].node) {
                results[i].node = v;
                results[i].nodeId = v->GetID();
            }
    };
    // Nodes without a box (custom hit tests) are always asked.
    for (CVisualNode *v : m_unbounded) testNode(v, 0);
    std::vector<CRefGroupNode *> refs;
    gatherRefGroups(scene->GetRootNode(), refs);
    for (CRefGroupNode *r : refs) {
        const size_t before = results.size();
        r->HitTestEX(ray, results, tolerance ? tolerance(o) : 0.0f, 0, renderableFilter);
        // Filters see the source's visual nodes the hits came from.
        if (nodeFilter)
            results.erase(std::remove_if(results.begin() + long(before), results.end(),
                                         [&](const RaySceneQueryResult &h) {
                                             auto *v = dynamic_cast<CVisualNode *>(h.node);
                                             return v && nodeFilter->Filter(v);
                                         }),
                          results.end());
    }

    // Boxes in order of entry distance; with firstOnly stop once the next
    // box starts beyond the best hit.
    if (!m_tree.empty()) {
        std::multimap<float, uint32_t> queue;
        float t0;
        const float boxTol = tolerance ? tolerance(m_tree[0].box.Center()) : 0.0f;
        if (RayBoxIntersect(o, inv, m_tree[0].box, boxTol, maxT, t0)) queue.emplace(t0, 0);
        float best = std::numeric_limits<float>::max();
        while (!queue.empty()) {
            const auto top = queue.begin();
            const float entry = top->first;
            const uint32_t ni = top->second;
            queue.erase(top);
            if (firstOnly && entry > best) break;
            const BNode &n = m_tree[ni];
            if (n.count > 0) {
                for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                    const uint32_t k = m_order[i];
                    const CBox3f &b = m_boxes[k];
                    // Line tolerances: widen the box by the tolerance there.
                    float te;
                    const float tol = tolerance ? tolerance(o + d * std::max(0.0f, entry)) : 0.0f;
                    if (!RayBoxIntersect(o, inv, b, tol, maxT, te)) continue;
                    const size_t before = results.size();
                    testNode(m_nodes[k], te);
                    for (size_t j = before; j < results.size(); ++j) best = std::min(best, float(results[j].distance));
                }
            } else {
                for (uint32_t c : {n.left, n.right}) {
                    float tc;
                    const float tol = tolerance ? tolerance(o + d * std::max(0.0f, entry)) : 0.0f;
                    if (RayBoxIntersect(o, inv, m_tree[c].box, tol, maxT, tc)) queue.emplace(tc, c);
                }
            }
        }
    }
    std::stable_sort(results.begin(), results.end());
    if (nearestPerNode) {
        std::vector<RaySceneQueryResult> one;
        for (const auto &r : results)
            if (std::none_of(one.begin(), one.end(), [&](const RaySceneQueryResult &o2) { return o2.node == r.node; }))
                one.push_back(r);
        results.swap(one);
    }
    return results;
}

} // namespace vgx
