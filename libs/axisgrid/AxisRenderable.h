/*
 * Gives axis visuals a renderable type of their own, which a dynamic cast can tell from others.
 */
#pragma once
#include "LattanExport.h"

#include <vgx/CPrimitiveRenderable.h>

// Renderable of axis visuals, recoloured by AxisNode::SetColor.
class LATTAN_EXPORT AxisRenderable : public vgx::CPrimitiveRenderable {
public:
    AxisRenderable() = default;
    void Render(vgx::CRenderDevice *device) override;
    vgx::CRenderable *Clone() const override { return new AxisRenderable(*this); }

protected:
    // Protected, so outside code copies through Clone.
    AxisRenderable(const AxisRenderable &o) = default;
    ~AxisRenderable() override = default;
};
