#pragma once
#include "GizmoHandler.h"

// The rotate gizmo: quarter rings about its X, Y and Z axes with the axes
// drawn as on the move gizmo. Unlike the others it turns its frame. With
// all rings off only the ring about X is shown and picked.
class ModelRotateHandler : public GizmoHandler
{
public:
    ModelRotateHandler();

    static constexpr float kRingRadius = 50;

    // Frame and saved frame become the given one.
    void setFrame(const GizmoFrame &frame);
    void saveFrame() { m_savedFrame = m_frame; }
    // Axes back to the saved frame's; the origin stays.
    void restoreFrame();
    // Turns both axes about an axis through (0,0,0) by radians.
    void rotateFrame(const vgx::CVec3f &axis, float angle);
    void setAllRings(bool on);
    bool allRings() const { return m_allRings; }
    const GizmoFrame &savedFrame() const { return m_savedFrame; }

protected:
    ~ModelRotateHandler() override = default;
    void buildPickNodes() override;
    void drawParts(Painter &painter) override;
    bool pickNodeActive(int index) const override;
    bool checksFiniteDepth() const override { return true; }

private:
    GizmoFrame m_savedFrame;
    bool m_allRings = false;
};
