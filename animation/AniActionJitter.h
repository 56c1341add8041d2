#pragma once
#include "AniActionTransfrom.h"

// Shakes its elements back and forth along a direction: a triangle wave of
// the given rate (per second) and amplitude, in step with the absolute
// document time. Its settings are in the first key frame.
class AniActionJitter : public AniActionTransfrom
{
public:
    explicit AniActionJitter(int aniType = AniKindJitter);
    // Rate 3, amplitude 20 along +z.
    AniActionJitter(int aniType, uint32_t start, uint32_t end);
    AniActionJitter(const AniActionJitter &o) = default;
    ~AniActionJitter() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    unsigned rate() const;
    int amplitude() const;
    vgx::CVec3f dir() const;
    void setRate(unsigned rate, bool preview = false);
    void setAmplitude(int amplitude);
    void setDir(const vgx::CVec3f &dir);

    // The offset at absolute time t (zero for rate 0 or amplitude <= 0).
    static vgx::CVec3f offsetAt(uint32_t t, unsigned rate, int amplitude, const vgx::CVec3f &dir);

private:
    void writeFirst(const char *key, const Json::Value &value, bool preview);
};
