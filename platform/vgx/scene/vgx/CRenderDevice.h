#pragma once
#include <vgx/CMatrix4.h>

class QOpenGLFunctions_3_3_Compatibility;

namespace vgx {

class CCamera;
class CImmediateDraw;
class CRenderable;
class CViewport;

// What a renderable's Render gets: the renderer's drawing of a renderable
// with the current node's state, the GL functions for immediate-mode
// drawing and the current matrices.
class CRenderDevice {
public:
    virtual ~CRenderDevice() = default;

    // Draws with the layer's shaders, node state and world matrix.
    virtual void DrawRenderable(CRenderable *renderable) = 0;
    // Null when no GL context is current (picking, tests).
    virtual QOpenGLFunctions_3_3_Compatibility *GL() = 0;
    virtual const CMatrix4f &WorldMatrix() const = 0;
    virtual const CMatrix4f &ViewMatrix() const = 0;
    virtual const CMatrix4f &ProjectionMatrix() const = 0;
    virtual CCamera *Camera() const = 0;
    virtual CViewport *Viewport() const = 0;
    // Immediate drawing with the current view and projection; null when no
    // GL context is current.
    virtual CImmediateDraw *Immediate() { return nullptr; }
};

} // namespace vgx
