#pragma once
// Viewer command "MoveModel": moves the selected elements with the mouse,
// their base point (bottom centre of the selection) onto the scene point
// under the mouse or onto the ground plane z = 0; a left click stores the
// placements of placed models, Esc or the right button put them back.
#include "ModelEditCmd.h"

class MoveHandlerNodeFilter;

class ModelMoveCmd : public ModelEditCmd
{
    Q_OBJECT
public:
    ModelMoveCmd();
    ~ModelMoveCmd() override;

    int OnExecuting() override;
    int OnMouseMove(const vgx::CMouseEventArgs &event) override;
    int RightMouseUp(const vgx::CMouseEventArgs &event) override;

    int state() const { return m_state; } // 0 created, 1 executing, 2 stored

protected:
    void afterStore() override { m_state = 2; }

private:
    vgx::CVec3f m_current;
    vgx::CRefPtr<MoveHandlerNodeFilter> m_filter;
    int m_state = 0;
};
