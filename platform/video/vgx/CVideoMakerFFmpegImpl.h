#pragma once

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace vgx {

// Encoder and container choices of a maker; the defaults are the video
// export's (MP4, constant quality, the encoder's own group and thread counts).
struct VideoMakerOptions
{
    std::string container = "mp4"; // empty: guessed from the file name's extension
    int64_t bitRate = 0;           // bit/s; 0 keeps constant quality (crf)
    int gopSize = -1;              // frames between key frames; -1 the encoder's choice
    int maxBFrames = -1;           // -1 the encoder's choice
    int threads = 0;               // 0 the encoder's choice
    // For a working file that is encoded again: lossless at the fastest
    // preset, so the second encode starts from the frames as drawn and the
    // first one costs little. Overrides bitRate.
    bool lossless = false;
    // The film as the ffmpeg program's re-encode ("-qscale 0 -r 25") would
    // make it from a lossless working file: the same encoder settings and
    // thread count, in one encode. Overrides bitRate and threads.
    bool film = false;
};

// The step of BeginMakeVideo that failed, for callers that report each one
// in their own words.
enum class VideoMakerStep
{
    None,
    Settings,  // file name, size or frame rate
    Encoder,   // finding or opening the H.264 encoder
    Container, // no container for the name or format
    Stream,
    Buffers,   // scaler, frame and packet
    File,      // creating the output file
    Header,
    Frames,    // appending or finishing
};

// Writes an H.264 MP4 file from RGB pictures of one size.
//
// Frames are RGB24, three bytes a pixel, rows from bottom to top (the layout
// of glReadPixels and of CImage). The one-argument AppendFrameToVideo takes
// tightly packed rows; pass the row length to the other one for images whose
// rows are padded (QImage pads to four bytes).
//
// Frame n is stamped n / fps, so a file of N frames lasts exactly N / fps.
// The encoder is drained in EndMakeVideo, so every appended frame is written.
// Width and height must be even (4:2:0 chroma).
class CVideoMakerFFmpegImpl
{
public:
    CVideoMakerFFmpegImpl();
    ~CVideoMakerFFmpegImpl();
    CVideoMakerFFmpegImpl(const CVideoMakerFFmpegImpl &) = delete;
    CVideoMakerFFmpegImpl &operator=(const CVideoMakerFFmpegImpl &) = delete;

    // The output path as UTF-8 text.
    void SetOutPutFileName(const std::string &utf8Path);
    void SetResolution(int width, int height);
    void SetVideoFrameRate(int fps);
    void SetOptions(const VideoMakerOptions &options) { m_options = options; }
    // True when an H.264 encoder is installed.
    static bool EncoderAvailable();

    // Opens the encoder and the file; false (with LastError) when either fails.
    bool BeginMakeVideo();
    bool AppendFrameToVideo(const unsigned char *rgb);
    bool AppendFrameToVideo(const unsigned char *rgb, int bytesPerLine);
    // Drains the encoder, writes the trailer and closes the file. False when
    // any frame or the trailer could not be written.
    bool EndMakeVideo();

    bool IsMaking() const { return m_format != nullptr; }
    int64_t FrameCount() const { return m_nextPts; }
    const std::string &LastError() const { return m_error; }
    // The FFmpeg code of the last failure (0 when it had none).
    int LastErrorCode() const { return m_errorCode; }
    VideoMakerStep LastFailedStep() const { return m_failedStep; }
    // True once the encoder of the current or last Begin was opened.
    bool EncoderOpened() const { return m_encoderOpened; }

private:
    bool fail(VideoMakerStep step, const std::string &what, int code);
    bool drainPackets();
    void release();

    std::string m_fileName;
    int m_width = 0;
    int m_height = 0;
    int m_fps = 25;
    VideoMakerOptions m_options;

    AVCodecContext *m_codec = nullptr;
    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_yuv = nullptr;
    AVPacket *m_packet = nullptr;
    int64_t m_nextPts = 0;
    bool m_failed = false;
    bool m_encoderOpened = false;
    std::string m_error;
    int m_errorCode = 0;
    VideoMakerStep m_failedStep = VideoMakerStep::None;
};

} // namespace vgx
