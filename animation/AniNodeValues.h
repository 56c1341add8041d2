#pragma once
#include "AniAction.h"

#include <cstdint>

// Which value each related node of a staggered action takes at time t:
// without a node schedule, or before the start, every non-null node takes
// the current value; under a schedule the nodes before the running one
// take the end value, the running one the current value and the later
// ones the start value. fn(node, stage) gets stage -1 (start), 0
// (current) or 1 (end).
template <class Fn>
void visitNodeValues(const AniAction &action, uint32_t t, Fn fn)
{
    if (action.nodeSchedule().empty() || t < action.startTime()) {
        for (const AniNodePtr &node : action.relatedNodeList())
            if (node)
                fn(node, 0);
        return;
    }
    // A staggered action without a slot (more nodes than milliseconds)
    // counts as running its first node.
    const uint32_t n = action.cycle() > 0 ? (t - action.startTime()) / uint32_t(action.cycle()) : 0;
    uint32_t i = 0;
    for (const auto &entry : action.nodeSchedule()) {
        if (entry.second)
            fn(entry.second, i < n ? 1 : (i == n ? 0 : -1));
        ++i;
    }
}

// The index of the running node under a node schedule.
inline uint32_t runningNodeIndex(const AniAction &action, uint32_t t)
{
    return action.cycle() > 0 ? (t - action.startTime()) / uint32_t(action.cycle()) : 0;
}
