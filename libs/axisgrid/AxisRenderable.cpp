/*
 * Drawing goes straight to the base renderable, with nothing added.
 */
#include "AxisRenderable.h"

void AxisRenderable::Render(vgx::CRenderDevice *device) { vgx::CPrimitiveRenderable::Render(device); }
