#pragma once

namespace vgx {

// Call before the QApplication exists: shares GL resources between all
// contexts (viewers and offscreen rendering) and asks for a desktop OpenGL
// 3.3 compatibility context (never OpenGL ES).
void PrepareRenderEngine();
// Start-up and shutdown of the layer; safe to call more than once. The
// result may be ignored.
bool InitRenderEngine();
void UnInitRenderEngine();

} // namespace vgx
