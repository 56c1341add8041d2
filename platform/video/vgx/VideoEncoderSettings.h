#pragma once

namespace vgx {

// Codec settings of the video maker: a high quality at a fast preset,
// lossless at the fastest one for files that are encoded again, or those
// the ffmpeg program's re-encode gives a film (its libx264 defaults).
struct VideoEncoderSettings
{
    static constexpr const char *encoder = "libx264";
    static constexpr const char *preset = "fast";
    static constexpr int crf = 18;
    static constexpr const char *losslessPreset = "ultrafast";
    static constexpr const char *filmPreset = "medium";
    static constexpr int filmCrf = 23;
    // RGB to YUV 4:2:0 conversion filter (SWS_BICUBIC).
    static constexpr int scaleFlags = 4;
    static constexpr const char *scaleFlagsName = "bicubic";
};

} // namespace vgx
