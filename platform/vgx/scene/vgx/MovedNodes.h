#pragma once
#include <cstdint>
#include <vector>

namespace vgx {

class CSceneNode;

// Log of the nodes whose own transform was set or cleared, in order, for
// structures that follow places node by node (the picker's box tree). Each
// entry goes with one SceneStamp::Place step. GUI thread only; the pointers
// are only to be compared, never followed: a logged node may be gone.
class MovedNodes {
public:
    static void Note(const CSceneNode *node);
    // Moves noted so far.
    static uint64_t Count();
    // The nodes noted from move number `since` on; false when the log no
    // longer holds them all.
    static bool Since(uint64_t since, std::vector<const CSceneNode *> &out);
};

} // namespace vgx
