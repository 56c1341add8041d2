#include "vgx/CScenePicker.h"

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CScene.h>
#include <vgx/CTriangleBVH.h>
#include <vgx/CVisualNode.h>
#include <vgx/MovedNodes.h>
#include <vgx/SceneStamp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vgx {

namespace {

// Visible visual nodes, and the placed copies of shared groups, which are
// picked as a whole through their own HitTestEX.
class Gather : public CNodeVisitor {
public:
    Gather(std::vector<CVisualNode *> &nodes, std::vector<CRefGroupNode *> *copies) : m_nodes(nodes), m_copies(copies) {}
    void apply(CVisualNode &v) override { m_nodes.push_back(&v); }
    void apply(CRefGroupNode &g) override
    {
        if (m_copies) m_copies->push_back(&g);
    }

private:
    std::vector<CVisualNode *> &m_nodes;
    std::vector<CRefGroupNode *> *m_copies;
};

} // namespace

void CScenePicker::VisibleVisualNodes(CScene *scene, std::vector<CVisualNode *> &out)
{
    if (scene) Gather(out, nullptr).visit(scene->GetRootNode());
}

void CScenePicker::rebuild(CScene *scene)
{
    m_nodes.clear();
    m_boxes.clear();
    m_unbounded.clear();
    m_screenAligned.clear();
    m_copies.clear();
    std::vector<CVisualNode *> all;
    if (scene) Gather(all, &m_copies).visit(scene->GetRootNode());
    for (CVisualNode *v : all) {
        if (v->IsScreenAligned()) {
            m_screenAligned.push_back(v);
            continue;
        }
        const CBox3f b = v->GetBoundingBox();
        if (!b.IsValid()) {
            m_unbounded.push_back(v);
            continue;
        }
        m_nodes.push_back(v);
        m_boxes.push_back(b);
    }
    std::vector<uint32_t> items(m_nodes.size());
    for (uint32_t i = 0; i < items.size(); ++i) items[i] = i;
    m_tree.Build(m_boxes, std::move(items));
    m_builtSurface = m_tree.Surface();
    m_index.clear();
    m_index.reserve(m_nodes.size());
    for (uint32_t i = 0; i < m_nodes.size(); ++i) m_index.emplace(m_nodes[i], i);
    // The groups above them: a group's move moves the nodes below it.
    m_groups.clear();
    for (CVisualNode *v : m_nodes)
        for (CGroupNode *g = v->GetParent(); g && m_groups.emplace(g, g).second;) g = g->GetParent();
    m_structure = SceneStamp::Structure();
    m_scene = scene;
    ++m_builds;
    taken();
}

void CScenePicker::taken()
{
    m_stamp = SceneStamp::Shape();
    m_place = SceneStamp::Place();
    m_moves = MovedNodes::Count();
    m_movedSinceRefit = 0;
}

bool CScenePicker::updateMoved()
{
    // Every change since was a move (one place step per logged move,
    // nothing else): only the boxes of the moved nodes, or of the nodes
    // below moved groups, are asked again, when they are all in the tree.
    const uint64_t place = SceneStamp::Place(), moves = MovedNodes::Count(), shape = SceneStamp::Shape();
    if (place - m_place != moves - m_moves || shape - m_stamp != place - m_place) return false;
    std::vector<const CSceneNode *> moved;
    if (!MovedNodes::Since(m_moves, moved)) return false;
    // Many moves loosen the tree: then the full refit judges it.
    if (m_movedSinceRefit + moved.size() > m_nodes.size() / 4) return false;
    std::vector<uint32_t> items;
    std::vector<uint32_t> below;
    for (const CSceneNode *n : moved) {
        const auto it = m_index.find(n);
        if (it != m_index.end()) {
            below.push_back(it->second);
            continue;
        }
        // Logged pointers are followed only once known as live groups of
        // the tree: the structure has not changed since it was built.
        const auto g = m_groups.find(n);
        if (g == m_groups.end()) return false; // not above any node of the tree
        std::vector<CVisualNode *> nodes;
        std::vector<CRefGroupNode *> copies;
        Gather(nodes, &copies).visit(g->second);
        for (CVisualNode *v : nodes) {
            const auto k = m_index.find(v);
            if (k == m_index.end()) return false;
            below.push_back(k->second);
        }
    }
    if (m_movedSinceRefit + below.size() > m_nodes.size() / 4) return false;
    for (uint32_t i : below) {
        CVisualNode *v = m_nodes[i];
        if (v->IsScreenAligned()) return false;
        const CBox3f b = v->GetBoundingBox();
        if (!b.IsValid()) return false;
        m_boxes[i] = b;
        items.push_back(i);
    }
    m_tree.Update(m_boxes, items);
    const size_t since = m_movedSinceRefit + below.size();
    m_stamp = shape;
    m_place = place;
    m_moves = moves;
    m_movedSinceRefit = since;
    return true;
}

bool CScenePicker::refit()
{
    // The same nodes in the same tree: only their boxes are asked again. A
    // node that lost its box or turned screen-aligned, or one without a box
    // that gained one, needs a new tree.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        CVisualNode *v = m_nodes[i];
        if (v->IsScreenAligned()) return false;
        m_boxes[i] = v->GetBoundingBox();
        if (!m_boxes[i].IsValid()) return false;
    }
    for (CVisualNode *v : m_unbounded)
        if (!v->IsScreenAligned() && v->GetBoundingBox().IsValid()) return false;
    for (CVisualNode *v : m_screenAligned)
        if (!v->IsScreenAligned()) return false;
    // Far moves stretch the boxes of the old splits: build afresh once the
    // tree is twice as loose as it was built.
    if (m_tree.Refit(m_boxes) > 2.0 * m_builtSurface + 1e-6) return false;
    taken();
    return true;
}

std::vector<RaySceneQueryResult> CScenePicker::Pick(CScene *scene, const CRay3f &ray, CVisualNodeFilter *nodeFilter,
                                                    CRenderableFilter *renderableFilter, const Tolerance &tolerance,
                                                    bool nearestPerNode, bool firstOnly)
{
    std::vector<RaySceneQueryResult> results;
    if (!scene) {
        m_screenAligned.clear();
        return results;
    }
    // A new look (a highlight) keeps the boxes: no rebuild for it.
    if (m_stamp == 0 || m_scene != scene || m_structure != SceneStamp::Structure())
        rebuild(scene);
    else if (m_stamp != SceneStamp::Shape() && !updateMoved() && !refit())
        rebuild(scene);
    const CVec3f o = ray.Start();
    const CVec3f d = ray.Direction();
    if (d.SquaredLength() == 0) return results;
    const CVec3f inv = InverseDirection(d);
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
    for (CRefGroupNode *r : m_copies) {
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
    const std::vector<CBoxTree::Node> &tree = m_tree.Nodes();
    const std::vector<uint32_t> &order = m_tree.Order();
    if (!tree.empty()) {
        std::multimap<float, uint32_t> queue;
        float t0;
        const float boxTol = tolerance ? tolerance(tree[0].box.Center()) : 0.0f;
        if (RayBoxIntersect(o, inv, tree[0].box, boxTol, maxT, t0)) queue.emplace(t0, 0);
        float best = std::numeric_limits<float>::max();
        while (!queue.empty()) {
            const auto top = queue.begin();
            const float entry = top->first;
            const uint32_t ni = top->second;
            queue.erase(top);
            if (firstOnly && entry > best) break;
            const CBoxTree::Node &n = tree[ni];
            if (n.count > 0) {
                for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                    const uint32_t k = order[i];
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
                    if (RayBoxIntersect(o, inv, tree[c].box, tol, maxT, tc)) queue.emplace(tc, c);
                }
            }
        }
    }
    // Only what lies on the ray counts, whichever way it was found: the box
    // tree stops at the ray's end, and the nodes asked directly (placed
    // copies, nodes without a box) must too, or a copy shows up beyond the
    // far plane while an element at the same spot does not.
    results.erase(std::remove_if(results.begin(), results.end(),
                                 [&](const RaySceneQueryResult &h) { return !(h.distance <= maxT); }),
                  results.end());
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
