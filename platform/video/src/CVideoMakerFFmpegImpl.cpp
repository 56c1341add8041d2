/*
 * Encodes RGB pictures into an H.264 file through FFmpeg. BeginMakeVideo builds muxer, encoder,
 * scaler and output file in that order, each append converts one picture, sends it to the encoder
 * and passes finished packets to the muxer, and EndMakeVideo flushes and closes. A non-null
 * m_format is what IsMaking reports, so failures in Begin after its allocation must call release.
 * An error while appending sets m_failed, which refuses further frames, yet EndMakeVideo is still
 * needed to close the file.
 */
#include "vgx/CVideoMakerFFmpegImpl.h"
#include "vgx/VideoEncoderSettings.h"

#include "vgx/FFmpegLibraries.h"

#include <QtGlobal>

namespace vgx {

namespace {

// The buffer starts zeroed, so the result is a terminated string whatever av_strerror writes.
std::string avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

CVideoMakerFFmpegImpl::CVideoMakerFFmpegImpl() = default;

CVideoMakerFFmpegImpl::~CVideoMakerFFmpegImpl()
{
    // A maker dropped while recording still leaves a playable file.
    if (IsMaking())
        EndMakeVideo();
    // After EndMakeVideo this finds only null pointers, because that call has already released
    // them.
    release();
}

void CVideoMakerFFmpegImpl::SetOutPutFileName(const std::string &utf8Path)
{
    m_fileName = utf8Path;
}

// Not to be changed between Begin and End: appending computes row offsets from these members,
// while the scaler and m_yuv keep the size they were created with.
void CVideoMakerFFmpegImpl::SetResolution(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CVideoMakerFFmpegImpl::SetVideoFrameRate(int fps)
{
    m_fps = fps;
}

bool CVideoMakerFFmpegImpl::EncoderAvailable()
{
    // The order matters: looking up the encoder without loaded libraries would end the program in
    // ffmpeg::resolve.
    return ffmpeg::available() && avcodec_find_encoder_by_name(VideoEncoderSettings::encoder) != nullptr;
}

// Records the failure and returns false, so callers can return its result directly. A later
// failure replaces an earlier one, so LastError describes the latest.
bool CVideoMakerFFmpegImpl::fail(VideoMakerStep step, const std::string &what, int code)
{
    m_error = code ? what + ": " + avErrorText(code) : what;
    m_errorCode = code;
    m_failedStep = step;
    qWarning("Video maker: %s", m_error.c_str());
    m_failed = true;
    return false;
}

bool CVideoMakerFFmpegImpl::BeginMakeVideo()
{
    if (IsMaking()) {
        // Leaves the file being made untouched.
        qWarning("Video maker: a video is already being made");
        return false;
    }
    // Cleared here and not in EndMakeVideo, so the error and the frame count of a finished video
    // stay readable until the next Begin.
    m_failed = false;
    m_encoderOpened = false;
    m_error.clear();
    m_errorCode = 0;
    m_failedStep = VideoMakerStep::None;
    m_nextPts = 0;
    if (m_fileName.empty())
        return fail(VideoMakerStep::Settings, "no output file name", 0);
    if (m_width <= 0 || m_height <= 0 || (m_width % 2) || (m_height % 2))
        return fail(VideoMakerStep::Settings, "the frame size must be positive and even", 0);
    if (m_fps <= 0)
        return fail(VideoMakerStep::Settings, "the frame rate must be positive", 0);

    QString loadError;
    // The code passed on failure is 0 because a nonzero one would make fail call av_strerror,
    // which lives in the libraries that did not load.
    if (!ffmpeg::available(&loadError))
        return fail(VideoMakerStep::Encoder, "the FFmpeg libraries cannot be loaded: " + loadError.toStdString(), 0);
    const AVCodec *encoder = avcodec_find_encoder_by_name(VideoEncoderSettings::encoder);
    if (!encoder)
        return fail(VideoMakerStep::Encoder, "the H.264 encoder is not available", 0);

    const char *container = m_options.container.empty() ? nullptr : m_options.container.c_str();
    int rc = avformat_alloc_output_context2(&m_format, nullptr, container, m_fileName.c_str());
    if (rc < 0 || !m_format) {
        release();
        return fail(VideoMakerStep::Container, container ? "cannot start the " + m_options.container + " container"
                                                         : "no container for " + m_fileName,
                    rc);
    }

    m_codec = avcodec_alloc_context3(encoder);
    if (!m_codec) {
        release();
        return fail(VideoMakerStep::Encoder, "out of memory", 0);
    }
    m_codec->width = m_width;
    m_codec->height = m_height;
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so pts is simply the frame number: at 25 fps, frame 50 is shown at 2
    // s.
    m_codec->time_base = AVRational{1, m_fps};
    m_codec->framerate = AVRational{m_fps, 1};
    m_codec->sample_aspect_ratio = AVRational{1, 1};
    // Such containers, MP4 among them, store the codec headers once for the stream instead of in
    // the packets. Like the settings below, the flag must be in place before avcodec_open2.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const char *preset = VideoEncoderSettings::preset;
    if (m_options.lossless)
        preset = VideoEncoderSettings::losslessPreset;
    else if (m_options.film)
        preset = VideoEncoderSettings::filmPreset;
    av_opt_set(m_codec->priv_data, "preset", preset, 0);
    // The first match wins: lossless, film, a given bit rate, then constant quality.
    if (m_options.lossless)
        av_opt_set_int(m_codec->priv_data, "qp", 0, 0);
    else if (m_options.film)
        av_opt_set_int(m_codec->priv_data, "crf", VideoEncoderSettings::filmCrf, 0);
    else if (m_options.bitRate > 0)
        m_codec->bit_rate = m_options.bitRate;
    else
        av_opt_set_int(m_codec->priv_data, "crf", VideoEncoderSettings::crf, 0);
    // Here 0 is a real value and is passed on; only a negative one keeps the encoder's default.
    if (m_options.gopSize >= 0)
        m_codec->gop_size = m_options.gopSize;
    if (m_options.maxBFrames >= 0)
        m_codec->max_b_frames = m_options.maxBFrames;
    if (m_options.film)
        m_codec->thread_count = 0; // the encoder's own count, as the program's
    else if (m_options.threads > 0)
        m_codec->thread_count = m_options.threads;

    rc = avcodec_open2(m_codec, encoder, nullptr);
    if (rc < 0) {
        release();
        return fail(VideoMakerStep::Encoder, "cannot open the H.264 encoder", rc);
    }
    m_encoderOpened = true;

    m_stream = avformat_new_stream(m_format, nullptr);
    if (!m_stream) {
        release();
        return fail(VideoMakerStep::Stream, "cannot add the video stream", 0);
    }
    m_stream->time_base = m_codec->time_base;
    m_stream->avg_frame_rate = m_codec->framerate;
    m_stream->r_frame_rate = m_codec->framerate;
    // Copied after the encoder is opened, since opening fills in the codec headers that the muxer
    // needs.
    rc = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (rc < 0) {
        release();
        return fail(VideoMakerStep::Stream, "cannot describe the video stream", rc);
    }

    // Source and target sizes are equal, so this converts the pixel format without resizing.
    m_scaler = sws_getContext(m_width, m_height, AV_PIX_FMT_RGB24, m_width, m_height,
                              AV_PIX_FMT_YUV420P, VideoEncoderSettings::scaleFlags, nullptr,
                              nullptr, nullptr);
    m_yuv = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_scaler || !m_yuv || !m_packet) {
        release();
        return fail(VideoMakerStep::Buffers, "out of memory", 0);
    }
    m_yuv->format = AV_PIX_FMT_YUV420P;
    m_yuv->width = m_width;
    m_yuv->height = m_height;
    // Allocates from the format and size set just above, which must therefore come first.
    rc = av_frame_get_buffer(m_yuv, 0);
    if (rc < 0) {
        release();
        return fail(VideoMakerStep::Buffers, "out of memory", rc);
    }

    // Opening truncates an existing file, so it waits until the steps above have succeeded; their
    // failures leave the old file alone.
    rc = avio_open(&m_format->pb, m_fileName.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        release();
        return fail(VideoMakerStep::File, "cannot create " + m_fileName, rc);
    }
    rc = avformat_write_header(m_format, nullptr);
    if (rc < 0) {
        release();
        return fail(VideoMakerStep::Header, "cannot write the file header", rc);
    }
    return true;
}

bool CVideoMakerFFmpegImpl::AppendFrameToVideo(const unsigned char *rgb)
{
    return AppendFrameToVideo(rgb, m_width * 3);
}

bool CVideoMakerFFmpegImpl::AppendFrameToVideo(const unsigned char *rgb, int bytesPerLine)
{
    // Refused without a new LastError. The stride check also rejects negative row lengths.
    if (!IsMaking() || m_failed || !rgb || bytesPerLine < m_width * 3)
        return false;

    // The encoder may still hold a reference to the previous picture's buffer; this gives m_yuv a
    // buffer of its own before it is overwritten.
    int rc = av_frame_make_writable(m_yuv);
    if (rc < 0)
        return fail(VideoMakerStep::Frames, "cannot prepare the frame", rc);

    // Bottom-up rows: start at the last row in memory and step backwards.
    const uint8_t *source[4] = {rgb + static_cast<ptrdiff_t>(bytesPerLine) * (m_height - 1),
                                nullptr, nullptr, nullptr};
    // For a 4 x 2 picture with 12-byte rows, reading starts at byte 12 with stride -12, so the row
    // at bytes 12 to 23 becomes the top one and bytes 0 to 11 the bottom one.
    const int sourceStride[4] = {-bytesPerLine, 0, 0, 0};
    sws_scale(m_scaler, source, sourceStride, 0, m_height, m_yuv->data, m_yuv->linesize);

    m_yuv->pts = m_nextPts;
    rc = avcodec_send_frame(m_codec, m_yuv);
    if (rc < 0)
        return fail(VideoMakerStep::Frames, "cannot encode frame " + std::to_string(m_nextPts), rc);
    // Counted only once the encoder has accepted the frame, so a refused one leaves no gap in the
    // timestamps.
    ++m_nextPts;
    return drainPackets();
}

// Writes out the packets that are ready. The encoder may hold frames back, so getting none after
// an append is normal: EAGAIN means it wants more input, EOF that it is fully flushed, and both
// count as success.
bool CVideoMakerFFmpegImpl::drainPackets()
{
    for (;;) {
        const int rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(VideoMakerStep::Frames, "the encoder failed", rc);
        // Each packet holds one frame: without a duration the muxer would
        // shorten the last one.
        m_packet->duration = 1;
        // avformat_write_header may replace the stream's time base. If it chose 1/12800, pts 3 at
        // 1/25 becomes 1536.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int wrc = av_interleaved_write_frame(m_format, m_packet);
        // Done before the result is checked, so the packet is empty for reuse or release either
        // way.
        av_packet_unref(m_packet);
        if (wrc < 0)
            return fail(VideoMakerStep::Frames, "cannot write to " + m_fileName, wrc);
    }
}

bool CVideoMakerFFmpegImpl::EndMakeVideo()
{
    if (!IsMaking())
        return false;
    // Carries an earlier append failure into the result, while the steps below still run to finish
    // the file as far as possible.
    bool ok = !m_failed;
    // A null frame starts the flush. drainPackets stands first in the condition so that it runs
    // even when ok is already false.
    if (avcodec_send_frame(m_codec, nullptr) >= 0)
        ok = drainPackets() && ok;
    else
        ok = false;
    const int rc = av_write_trailer(m_format);
    if (rc < 0)
        ok = fail(VideoMakerStep::Frames, "cannot finish " + m_fileName, rc);
    // Buffered data can fail to reach the disk only now, hence the check. The call also nulls pb,
    // so release won't close it again.
    const int crc = avio_closep(&m_format->pb);
    if (crc < 0)
        ok = fail(VideoMakerStep::Frames, "cannot close " + m_fileName, crc);
    release();
    return ok;
}

// Frees whatever part of the setup exists and nulls the pointers, which makes IsMaking false. The
// error fields stay as they are for the caller.
void CVideoMakerFFmpegImpl::release()
{
    if (m_format) {
        // Freeing the format context does not close its file, so that comes first. The stream
        // belongs to the context and is only forgotten.
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
        m_stream = nullptr;
    }
    avcodec_free_context(&m_codec);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_frame_free(&m_yuv);
    av_packet_free(&m_packet);
}

} // namespace vgx
