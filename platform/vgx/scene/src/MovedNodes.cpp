/*
 * Keeps the last 65536 noted nodes in a ring, so a caller holding an earlier Count can fetch what
 * was noted since.
 */
#include "vgx/MovedNodes.h"

#include <array>

namespace vgx {

namespace {

constexpr uint64_t kKept = 1u << 16;
std::array<const CSceneNode *, kKept> s_log{};
uint64_t s_count = 0;

} // namespace

void MovedNodes::Note(const CSceneNode *node)
{
    s_log[s_count % kKept] = node;
    ++s_count;
}

uint64_t MovedNodes::Count()
{
    return s_count;
}

bool MovedNodes::Since(uint64_t since, std::vector<const CSceneNode *> &out)
{
    // False leaves out untouched: entries were overwritten, or since is ahead.
    if (since > s_count || s_count - since > kKept) return false;
    for (uint64_t i = since; i < s_count; ++i) out.push_back(s_log[i % kKept]);
    return true;
}

} // namespace vgx
