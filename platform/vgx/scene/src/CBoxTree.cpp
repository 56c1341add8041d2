/*
 * Keeps a binary tree of bounding boxes over item numbers. Build sorts the items into leaves, then
 * derives the parent and leaf tables that let Update climb from an item to the root. Update and
 * Refit renew boxes but keep the tree's shape, and the surface sums measure how loose that shape
 * has become. The item boxes stay with the caller and are passed in, indexed by item number.
 */
#include "vgx/CBoxTree.h"

#include <algorithm>
#include <limits>

namespace vgx {

void CBoxTree::Clear()
{
    m_order.clear();
    m_nodes.clear();
    m_parent.clear();
    m_leafOf.clear();
}

void CBoxTree::Build(const std::vector<CBox3f> &boxes, std::vector<uint32_t> items)
{
    m_nodes.clear();
    m_parent.clear();
    m_leafOf.clear();
    m_order = std::move(items);
    if (m_order.empty()) return;
    m_nodes.reserve(m_order.size() / 2 + 1);
    build(boxes, 0, uint32_t(m_order.size()));
    m_parent.assign(m_nodes.size(), 0);
    uint32_t maxItem = 0;
    for (uint32_t k : m_order) maxItem = std::max(maxItem, k);
    // Indexed by item number, not by position: items 3 and 7 need 8 slots.
    m_leafOf.assign(size_t(maxItem) + 1, 0);
    for (uint32_t i = 0; i < m_nodes.size(); ++i) {
        const Node &n = m_nodes[i];
        if (n.count > 0) {
            for (uint32_t k = n.first; k < n.first + n.count; ++k) m_leafOf[m_order[k]] = i;
        } else {
            m_parent[n.left] = i;
            m_parent[n.right] = i;
        }
    }
}

void CBoxTree::Update(const std::vector<CBox3f> &boxes, const std::vector<uint32_t> &items)
{
    for (uint32_t item : items) {
        if (item >= m_leafOf.size()) continue;
        uint32_t i = m_leafOf[item];
        Node &leaf = m_nodes[i];
        CBox3f box;
        for (uint32_t k = leaf.first; k < leaf.first + leaf.count; ++k) box.AddBox(boxes[m_order[k]]);
        leaf.box = box;
        // Each ancestor is rebuilt from both children, so boxes can shrink as well as grow; the
        // root is node 0.
        while (i != 0) {
            i = m_parent[i];
            Node &n = m_nodes[i];
            n.box = m_nodes[n.left].box;
            n.box.AddBox(m_nodes[n.right].box);
        }
    }
}

namespace {

double surface(const CBox3f &b)
{
    if (!b.IsValid()) return 0;
    const CVec3f s = b.Size();
    return 2.0 * (double(s.x) * s.y + double(s.y) * s.z + double(s.z) * s.x);
}

} // namespace

double CBoxTree::Refit(const std::vector<CBox3f> &boxes)
{
    // Children come after their parent: walking backwards sees them first.
    double total = 0;
    for (size_t i = m_nodes.size(); i-- > 0;) {
        Node &n = m_nodes[i];
        CBox3f box;
        if (n.count > 0) {
            for (uint32_t k = n.first; k < n.first + n.count; ++k) box.AddBox(boxes[m_order[k]]);
        } else {
            box = m_nodes[n.left].box;
            box.AddBox(m_nodes[n.right].box);
        }
        n.box = box;
        total += surface(box);
    }
    return total;
}

double CBoxTree::Surface() const
{
    double total = 0;
    for (const Node &n : m_nodes) total += surface(n.box);
    return total;
}

uint32_t CBoxTree::build(const std::vector<CBox3f> &boxes, uint32_t first, uint32_t count)
{
    // An index, not a reference: the recursion appends to m_nodes and may reallocate it. Ten items
    // make 7 nodes, while Build reserves 6.
    const uint32_t idx = uint32_t(m_nodes.size());
    m_nodes.emplace_back();
    CBox3f box, centres;
    for (uint32_t i = first; i < first + count; ++i) {
        const CBox3f &b = boxes[m_order[i]];
        box.AddBox(b);
        centres.AddPoint(b.Center());
    }
    m_nodes[idx].box = box;
    if (count <= 4) {
        m_nodes[idx].first = first;
        m_nodes[idx].count = count;
        return idx;
    }
    const CVec3f ext = centres.Size();
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const uint32_t mid = first + count / 2;
    // Splitting by count rather than by position makes the recursion end even when all centres
    // coincide; 9 items give 4 and 5. Both halves stay contiguous in m_order, which the leaf
    // ranges need.
    std::nth_element(m_order.begin() + first, m_order.begin() + mid, m_order.begin() + first + count,
                     [&](uint32_t a, uint32_t b) { return boxes[a].Center()[axis] < boxes[b].Center()[axis]; });
    const uint32_t l = build(boxes, first, mid - first);
    const uint32_t r = build(boxes, mid, first + count - mid);
    m_nodes[idx].left = l;
    m_nodes[idx].right = r;
    return idx;
}

CVec3f InverseDirection(const CVec3f &d)
{
    // Negative zero also compares equal to 0 and so gives +infinity.
    const float inf = std::numeric_limits<float>::infinity();
    return CVec3f(d.x != 0 ? 1.0f / d.x : inf, d.y != 0 ? 1.0f / d.y : inf, d.z != 0 ? 1.0f / d.z : inf);
}

} // namespace vgx
