#pragma once
#include "LattanExport.h"

#include <vgx/CRay3f.h>
#include <vgx/CReferenced.h>
#include <vgx/CVec2.h>
#include <vgx/CVisualNode.h>

#include <vector>

class AxisNode;

// Visual of an axis net's curves, picked through its owner's curves.
class LATTAN_EXPORT AxisVisualNode : public vgx::CVisualNode {
public:
    explicit AxisVisualNode(AxisNode *owner) : m_owner(owner) {}

    // Appends a result per hit of the owner's curves (at the owner's hit
    // elevation); always answers false, the list carries the hits.
    virtual bool RayQuery(const vgx::CRay3f &ray, std::vector<vgx::RaySceneQueryResult> &results, float tolerance,
                          double further);

    AxisNode *GetOwner() const { return m_owner; }
    std::vector<vgx::CVec2d> &FirstPoints() { return m_first; }
    std::vector<vgx::CVec2d> &SecondPoints() { return m_second; }

protected:
    ~AxisVisualNode() override = default;

private:
    AxisNode *m_owner;
    vgx::CRefPtr<vgx::CReferenced> m_shared;
    std::vector<vgx::CVec2d> m_first;
    std::vector<vgx::CVec2d> m_second;
};

// Clips the segment a-b against the box slab by slab (x, y, z); false when
// a slab is missed by more than the tolerance. With clip set the points
// are moved onto the slab faces.
LATTAN_EXPORT bool clipSegmentToBox(vgx::CVec3f &a, vgx::CVec3f &b, const vgx::CBox3f &box, float tolerance, bool clip);
