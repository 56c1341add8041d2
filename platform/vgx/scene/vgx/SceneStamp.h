#pragma once
#include <cstdint>

namespace vgx {

// Process-wide change counter of everything drawable. Any change to a
// node, renderable, state set, camera or viewport bumps it; viewers redraw
// when it differs from the value of their last frame. GUI thread only.
class SceneStamp {
public:
    static uint64_t Current() { return s_stamp; }
    static uint64_t Bump() { ++s_place; return ++s_stamp; }
    // Structural changes (nodes added, removed, shown, hidden, moved).
    static uint64_t Structure() { return s_structure; }
    static uint64_t BumpStructure() { ++s_structure; ++s_place; return ++s_stamp; }
    // A node shown or hidden: a structural change that moves nothing.
    static uint64_t BumpVisibility() { ++s_structure; return ++s_stamp; }
    // Changes of looks only (state sets, draw priorities): they redraw but
    // leave every node's place and shape as it was.
    static uint64_t BumpLook() { ++s_looks; return ++s_stamp; }
    // Counts every change but looks: what picking structures depend on.
    static uint64_t Shape() { return s_stamp - s_looks; }
    // A redraw that moves nothing in the scene (camera, viewport, lights,
    // a node's state set or priority, a view asking to be drawn).
    static uint64_t BumpRedraw() { return ++s_stamp; }
    // A change of one view only (its camera, size, background, overlays).
    // It counts in Current() like any redraw; viewers leave it out of
    // SceneOnly() and compare the stamp of their own view instead.
    static uint64_t BumpView() { ++s_views; return ++s_stamp; }
    static uint64_t SceneOnly() { return s_stamp - s_views; }
    // Counts every change that can move or reshape a node, shown or not
    // (transforms, parents, renderables, vertex data): what world boxes
    // depend on besides visibility.
    static uint64_t Place() { return s_place; }

private:
    static inline uint64_t s_stamp = 1;
    static inline uint64_t s_structure = 1;
    static inline uint64_t s_looks = 0;
    static inline uint64_t s_place = 1;
    static inline uint64_t s_views = 0;
};

} // namespace vgx
