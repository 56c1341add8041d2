#pragma once
#include "AniAction.h"

#include <vgx/CColor.h>

#include <utility>

// Shifts its elements from a start colour (first key frame) to an end
// colour (last key frame) within its span.
class AniActionColor : public AniAction
{
public:
    explicit AniActionColor(int aniType = AniKindColor);
    // Key frames at start and end, both yellow.
    AniActionColor(int aniType, uint32_t start, uint32_t end);
    AniActionColor(const AniActionColor &o) = default;
    ~AniActionColor() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    std::pair<vgx::CColor, vgx::CColor> colors() const;
    // Both colours as one undo step.
    void setColors(const vgx::CColor &start, const vgx::CColor &end);

    // The colour between a and b at ratio x, byte by byte.
    static vgx::CColor mix(const vgx::CColor &a, const vgx::CColor &b, float x);
    // Puts the colour into the node's material of this frame: the first
    // colour claims it, later ones multiply channel by channel.
    static void colorNode(const AniAction &action, vgx::CSceneNode *node, const vgx::CColor &c);

private:
    // colors() as read at a key revision.
    std::pair<vgx::CColor, vgx::CColor> m_colors;
    uint64_t m_colorsRevision = 0;
};
