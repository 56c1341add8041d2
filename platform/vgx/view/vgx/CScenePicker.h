#pragma once
#include <vgx/CBox3.h>
#include <vgx/CBoxTree.h>
#include <vgx/CRay3f.h>
#include <vgx/RaySceneQueryResult.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vgx {

class CRefGroupNode;
class CGroupNode;
class CScene;
class CSceneNode;
class CVisualNode;
class CVisualNodeFilter;
class CRenderableFilter;

// Ray picking over a scene: a BVH over the world boxes of the visible
// visual nodes, then each candidate's own HitTestEX. Screen-aligned nodes
// are left to the caller. The tree is built anew when nodes were added,
// removed, shown or hidden since the last pick; when they only moved, its
// boxes are redone in place (refit) unless that left it much looser than
// a fresh build. When nothing but transforms of picked nodes or of groups
// above them changed, only the boxes of the nodes moved are redone.
class CScenePicker {
public:
    // tolerance(point): the world tolerance for lines near a point.
    using Tolerance = std::function<float(const CVec3f &)>;

    // All hits on the ray between its start and its end (for a view ray:
    // the near and far planes), sorted by distance; nearestPerNode keeps one
    // result per node; firstOnly stops after the nearest node.
    std::vector<RaySceneQueryResult> Pick(CScene *scene, const CRay3f &ray, CVisualNodeFilter *nodeFilter,
                                          CRenderableFilter *renderableFilter, const Tolerance &tolerance,
                                          bool nearestPerNode, bool firstOnly);
    // Visible visual nodes of the scene (screen-aligned ones included).
    static void VisibleVisualNodes(CScene *scene, std::vector<CVisualNode *> &out);
    void Invalidate() { m_stamp = 0; }
    size_t NodeCount() const { return m_nodes.size(); }
    // The visible screen-aligned nodes as of the last Pick.
    const std::vector<CVisualNode *> &ScreenAligned() const { return m_screenAligned; }
    // Builds of the tree so far (refits not counted).
    uint64_t Builds() const { return m_builds; }

private:
    void rebuild(CScene *scene);
    bool refit();
    bool updateMoved();
    void taken();
    uint64_t m_stamp = 0;
    uint64_t m_place = 0;
    uint64_t m_moves = 0;
    size_t m_movedSinceRefit = 0;
    std::unordered_map<const CSceneNode *, uint32_t> m_index; // into m_nodes
    std::unordered_map<const CSceneNode *, CGroupNode *> m_groups; // groups above m_nodes
    uint64_t m_structure = 0;
    uint64_t m_builds = 0;
    double m_builtSurface = 0;
    const CScene *m_scene = nullptr;
    std::vector<CVisualNode *> m_nodes;
    std::vector<CBox3f> m_boxes;
    CBoxTree m_tree; // over m_boxes
    std::vector<CVisualNode *> m_unbounded; // custom hit tests without a box
    std::vector<CVisualNode *> m_screenAligned;
    std::vector<CRefGroupNode *> m_copies;  // placed copies of shared groups
};

} // namespace vgx
