#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>

#include <cstdint>
#include <vector>

// The original state sets of a node (one per renderable) that the
// compositor puts back; start and end are the span of the fluid texture
// action owning the node's texture (0 elsewhere).
struct SavedStateSets
{
    int32_t startTime = 0;
    int32_t endTime = 0;
    vgx::CRefPtr<vgx::CSceneNode> node;
    // node as a visual node (null when it is none), set with it.
    vgx::CVisualNode *visual = nullptr;
    std::vector<vgx::CRefPtr<vgx::CStateSet>> stateSets;
    // Where stateSets were read from (document, generation of its saved
    // sets), so that a later frame of the same node can keep them.
    const void *source = nullptr;
    uint64_t generation = 0;
};
