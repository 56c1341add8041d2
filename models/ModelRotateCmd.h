#pragma once
// Viewer command "RotateModel": turns the selected elements about the
// vertical axis through the bottom centre of the selection, by the angle
// of the mouse (on the horizontal plane through that pivot) from +X; a
// left click stores, Esc or the right button put them back.
#include "ModelEditCmd.h"

class ModelRotateCmd : public ModelEditCmd
{
    Q_OBJECT
public:
    ModelRotateCmd();
    ~ModelRotateCmd() override;

    int OnMouseMove(const vgx::CMouseEventArgs &event) override;
    int RightMouseUp(const vgx::CMouseEventArgs &event) override;
    void restoreTransforms() override;

protected:
    void afterStore() override;

private:
    float m_angle = 0; // kept while the mouse is on the pivot
};
