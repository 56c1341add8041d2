#pragma once
#include "AniActionTransfrom.h"

// Drives the camera of the 3D view. Each key frame holds a view in its
// location frame (eye, view direction, up direction); between two key
// frames the view is interpolated, or, when both carry orbit values
// ("CameraSpeed", "CameraHeight", "CameraDir"), the eye circles the
// look-at point.
class AniActionCamera : public AniActionTransfrom
{
public:
    explicit AniActionCamera(int aniType = AniKindCamera);
    AniActionCamera(const AniActionCamera &o) = default;
    ~AniActionCamera() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    // The eye of an orbit segment: eye0 turned about the vertical through
    // q by (whole seconds of the segment + 1) x speed degrees x ratio.
    static vgx::CVec3f orbitEye(const vgx::CVec3f &eye0, const vgx::CVec3f &q, uint32_t segmentMs, int speed,
                                float ratio);
};
