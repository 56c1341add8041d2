#pragma once
// Pick filter of the model commands: passes over temporary nodes (type 1:
// the preview, the nodes being edited and the rubber band).
#include <vgx/CVisualNode.h>

class MoveHandlerNodeFilter : public vgx::CVisualNodeFilter
{
public:
    bool Filter(vgx::CVisualNode *node) const override;

protected:
    ~MoveHandlerNodeFilter() override = default;
};
