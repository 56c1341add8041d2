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

// Heap of the process while a software rasteriser draws (Mesa's llvmpipe
// and the like): it allocates and frees tens of megabytes per frame, and
// with glibc's default trim threshold that memory goes back to the system
// and is faulted in again on every frame, which costs more than the
// drawing. A program chooses at start-up to keep that much free heap
// instead; the first renderer initialised on a software rasteriser then
// sets it, for the whole process. Off unless chosen: the layer leaves the
// allocator alone.
void KeepHeapForSoftwareRendering(bool keep);
bool IsHeapKeptForSoftwareRendering();

} // namespace vgx
