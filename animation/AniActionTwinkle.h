#pragma once
#include "AniAction.h"

#include <vgx/CColor.h>

// Makes its elements blink in a colour a number of times over its span,
// in step with the absolute document time.
class AniActionTwinkle : public AniAction
{
public:
    explicit AniActionTwinkle(int aniType = AniKindTwinkle);
    // Yellow, two blinks; the last key frame holds no values.
    AniActionTwinkle(int aniType, uint32_t start, uint32_t end);
    AniActionTwinkle(const AniActionTwinkle &o) = default;
    ~AniActionTwinkle() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    vgx::CColor color() const;
    int times() const;
    void setColor(const vgx::CColor &c);
    void setTimes(int count);

    // Whether the blink shows at t: the first half of every period of
    // span / times (whole ms), counted from time 0.
    static bool isOn(uint32_t t, uint32_t start, uint32_t end, int times);
    static void twinkleNode(const AniAction &action, vgx::CSceneNode *node, const vgx::CColor &c);
};
