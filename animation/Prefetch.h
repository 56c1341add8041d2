#pragma once
#include <vgx/CSceneNode.h>
#include <vgx/CVisualNode.h>

#include <cstddef>
#include <cstdint>

// Asks the memory for the cache lines of [p, p + bytes) ahead of their use.
// Only a hint: nothing is read, any address will do.
inline void prefetchBytes(const void *p, size_t bytes)
{
    if (!p)
        return;
    const auto *c = static_cast<const char *>(p);
    const uintptr_t first = reinterpret_cast<uintptr_t>(c) & ~uintptr_t(63);
    const uintptr_t last = reinterpret_cast<uintptr_t>(c + (bytes ? bytes - 1 : 0));
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void *>(line));
}

// Runs body(i) for each i in [0, n) in turn. Before each, the memory of
// later items is asked for in three steps, each reading what the one
// before brought in: far(i + 8), mid(i + 4), near(i + 2).
template <class Far, class Mid, class Near, class Body>
void prefetchedWalk(size_t n, Far far, Mid mid, Near near, Body body)
{
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n)
            far(i + 8);
        if (i + 4 < n)
            mid(i + 4);
        if (i + 2 < n)
            near(i + 2);
        body(i);
    }
}

// What a frame reads of a node: its id, transform and parent, which follow
// its tag within 144 bytes.
inline void prefetchNodePlace(const vgx::CSceneNode *node)
{
    if (node)
        prefetchBytes(&node->Tag(), 144);
}

// What a frame reads of a mesh node whose sets it changes: its class (for
// the virtual calls), its parent and its list of renderables.
inline void prefetchMeshNode(const vgx::CVisualNode *node)
{
    if (!node)
        return;
    prefetchBytes(node, 8);
    prefetchBytes(reinterpret_cast<const char *>(&node->Tag()) + 128, 16);
    prefetchBytes(reinterpret_cast<const char *>(node) + sizeof(vgx::CSceneNode), 24);
}
