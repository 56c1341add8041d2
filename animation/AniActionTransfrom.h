#pragma once
#include "AniAction.h"

// Base of the transform kinds (position, move, rotate, scale, path) and of
// the camera and jitter actions: what the document needs of them. The
// kinds' evaluation grows here.
class AniActionTransfrom : public AniAction
{
public:
    explicit AniActionTransfrom(int aniType);
    AniActionTransfrom(const AniActionTransfrom &o) = default;
    ~AniActionTransfrom() override;
    AniAction *clone() const override;

    // Fits the rotation axis to the related nodes' box (mode 4 for a new
    // action).
    void autoAdjustAxis(int mode);
    // Set while the document samples a path at its key times.
    void setSampling(bool on) { m_bSampling = on; }
    bool isSampling() const { return m_bSampling; }

protected:
    bool m_bSampling = false;
};
