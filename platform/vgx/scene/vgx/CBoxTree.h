#pragma once
#include <vgx/CBox3.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <vector>

namespace vgx {

// Median-split bounding-volume tree over item boxes, for ray queries.
// Leaves hold up to four items; node 0 is the root.
class CBoxTree {
public:
    struct Node {
        CBox3f box;
        uint32_t first = 0, count = 0; // leaf when count > 0: Order()[first, first + count)
        uint32_t left = 0, right = 0;
    };

    // items: the numbers of the boxes to put in the tree.
    void Build(const std::vector<CBox3f> &boxes, std::vector<uint32_t> items);
    // New item boxes, same items: every node's box redone bottom-up, the
    // shape of the tree kept. Returns the summed surface of the nodes.
    double Refit(const std::vector<CBox3f> &boxes);
    // New boxes for some items: their leaves and the nodes above them redone.
    void Update(const std::vector<CBox3f> &boxes, const std::vector<uint32_t> &items);
    // Summed surface of the nodes' boxes (a measure of how well it splits).
    double Surface() const;
    void Clear();
    bool Empty() const { return m_nodes.empty(); }
    const std::vector<Node> &Nodes() const { return m_nodes; }
    // Item numbers in leaf order.
    const std::vector<uint32_t> &Order() const { return m_order; }

private:
    uint32_t build(const std::vector<CBox3f> &boxes, uint32_t first, uint32_t count);

    std::vector<uint32_t> m_order;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_parent; // per node; the root's is itself
    std::vector<uint32_t> m_leafOf; // per item number
};

// 1 / direction per axis, infinite where the direction is 0 (for RayBoxIntersect).
CVec3f InverseDirection(const CVec3f &d);

} // namespace vgx
