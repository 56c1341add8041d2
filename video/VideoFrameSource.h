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
    // The frames of a recording, drawn one after another: a source may give
    // a frame later (reading it back while the next is drawn), so a call
    // gives the next frame not given yet, or null, and takeLastFrame the
    // rest, one a call, until null. Every frame is given once, in order.
    // By default each frame is given at once.
    virtual vgx::CImage *streamFrame(int width, int height) { return renderFrame(width, height); }
    virtual vgx::CImage *takeLastFrame() { return nullptr; }
    // Gives the view back as it was before beginRecording.
    virtual void endRecording() = 0;
};
