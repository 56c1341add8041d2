#pragma once
#include "AniAction.h"

#include <utility>

// Changes the opacity of its elements from the first key frame's
// transparency (alpha, 255 opaque) to the last one's; it keeps the start
// value before its span and the end value after it.
class AniActionFadeInOut : public AniAction
{
public:
    explicit AniActionFadeInOut(int aniType);
    // Key frames at start and end with the two transparencies.
    AniActionFadeInOut(int aniType, uint32_t start, uint32_t end, int startValue, int endValue);
    AniActionFadeInOut(const AniActionFadeInOut &o) = default;
    ~AniActionFadeInOut() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    std::pair<int, int> transparencies() const;
    // Both values as one undo step (none with preview).
    void setTransparencies(int start, int end, bool preview = false);

    // Puts the transparency into the node's material of this frame by the
    // precedence rules of fades: partial values (1..254) add up, an
    // extreme value (0 or 255) never replaces a partial one, and of two
    // extremes the later-ending fade wins once both ended, the
    // earlier-ending one while both run.
    static void fadeNode(const AniAction &action, vgx::CSceneNode *node, int value);

private:
    // transparencies() as read at a key revision.
    std::pair<int, int> m_transparencies{0, 0};
    uint64_t m_transparenciesRevision = 0;
};

// Fades its elements in: transparency 0 to 255.
class AniActionFadeIn : public AniActionFadeInOut
{
public:
    explicit AniActionFadeIn(int aniType = AniKindFadeIn) : AniActionFadeInOut(aniType) {}
    AniActionFadeIn(int aniType, uint32_t start, uint32_t end) : AniActionFadeInOut(aniType, start, end, 0, 255) {}
};

// Fades its elements out: transparency 255 to 0.
class AniActionFadeOut : public AniActionFadeInOut
{
public:
    explicit AniActionFadeOut(int aniType = AniKindFadeOut) : AniActionFadeInOut(aniType) {}
    AniActionFadeOut(int aniType, uint32_t start, uint32_t end) : AniActionFadeInOut(aniType, start, end, 255, 0) {}
};
