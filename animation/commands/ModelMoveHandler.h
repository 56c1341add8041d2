#pragma once
#include "GizmoHandler.h"

// The move gizmo: arrows along X, Y and Z and three plane squares.
class ModelMoveHandler : public GizmoHandler
{
public:
    ModelMoveHandler();

    static constexpr float kHalfWidth = 6;
    static constexpr float kPlaneSize = 33;

protected:
    ~ModelMoveHandler() override = default;
    void buildPickNodes() override;
    void drawParts(Painter &painter) override;
};
