#pragma once
#include "GizmoHandler.h"

// The scale gizmo: axes ending in a point, three bands between the axes
// and a uniform-scale fan at the origin; it stretches with the running
// scale factors of a drag.
class ModelScaleHandler : public GizmoHandler
{
public:
    ModelScaleHandler();

    void setScaleFactors(float sx, float sy, float sz);
    const vgx::CVec3f &scaleFactors() const { return m_factors; }

protected:
    ~ModelScaleHandler() override = default;
    void buildPickNodes() override;
    void drawParts(Painter &painter) override;
    vgx::CVec3f stretch() const override { return m_factors; }

private:
    vgx::CVec3f m_factors{1, 1, 1};
};
