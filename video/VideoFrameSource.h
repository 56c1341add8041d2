#pragma once
#include <cstdint>

namespace vgx {
class CImage;
}

// What the recorder needs of the animation and its 3D view.
class VideoFrameSource
{
public:
    virtual ~VideoFrameSource();
    // Lays the view out for frames of that height (axes off, overlays for
    // the video size).
    virtual void beginRecording(int width, int height) = 0;
    // Shows the animation at t ms, camera included.
    virtual void showFrameAt(uint32_t t) = 0;
    // The frame at w x h, rows bottom to top; null on failure. Owned by
    // the caller.
    virtual vgx::CImage *renderFrame(int width, int height) = 0;
    // Gives the view back as it was before beginRecording.
    virtual void endRecording() = 0;
};
