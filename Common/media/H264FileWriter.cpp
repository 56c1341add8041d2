/*
 * Feeds RGB pictures to the FFmpeg video maker and keeps its last error in m_state. The size, rate
 * and file name must be set before open, which copies them into the maker; later changes count
 * only for the next open. writeFrame works only between a successful open and close, and the
 * destructor closes what is still open.
 */
#include "H264FileWriter.h"

#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The writer's own report of a failed open, by the step that failed.
const char *failureText(vgx::VideoMakerStep step)
{
    switch (step) {
    case vgx::VideoMakerStep::Encoder: return " avcodec_open2  failed!";
    case vgx::VideoMakerStep::Container: return " avformat_alloc_output_context2  failed!";
    case vgx::VideoMakerStep::Stream: return " avformat_new_stream  failed!";
    case vgx::VideoMakerStep::Buffers: return " av_frame_get_buffer  failed!";
    case vgx::VideoMakerStep::File: return " avio_open  failed!";
    case vgx::VideoMakerStep::Header: return " avformat_write_header  failed!";
    default: return nullptr;
    }
}

} // namespace

H264FileWriter::H264FileWriter()
{
    m_state = vgx::CVideoMakerFFmpegImpl::EncoderAvailable() ? 0 : -1;
}

H264FileWriter::~H264FileWriter()
{
    close();
}

void H264FileWriter::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void H264FileWriter::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void H264FileWriter::setFps(int fps)
{
    m_fps = fps;
}

bool H264FileWriter::open()
{
    // A negative state, left by the constructor or by a failed call, makes open refuse, as does a
    // recording that is still running.
    if (m_state < 0 || m_width <= 0 || m_height <= 0 || m_fps <= 0 || m_maker.IsMaking())
        return false;
    vgx::VideoMakerOptions options;
    options.container.clear(); // from the file name
    options.bitRate = 40000000;
    options.gopSize = 50;
    options.maxBFrames = 0;
    options.threads = 8;
    m_maker.SetOptions(options);
    m_maker.SetOutPutFileName(m_fileName.toStdString());
    m_maker.SetResolution(m_width, m_height);
    m_maker.SetVideoFrameRate(m_fps);

    const bool ok = m_maker.BeginMakeVideo();
    // Printed even when a later step, such as the file or the header, fails.
    if (m_maker.EncoderOpened())
        say("avcodec_open2 success!");
    if (ok) {
        m_state = 0;
        return true;
    }
    // A failure without a code of its own becomes -1, so the state is never 0 after a failed open.
    m_state = m_maker.LastErrorCode() ? m_maker.LastErrorCode() : -1;
    if (const char *text = failureText(m_maker.LastFailedStep()))
        say(text);
    return false;
}

bool H264FileWriter::writeFrame(const unsigned char *rgb)
{
    if (!m_maker.IsMaking() || !rgb)
        return false;
    if (m_maker.AppendFrameToVideo(rgb))
        return true;
    m_state = m_maker.LastErrorCode() ? m_maker.LastErrorCode() : -1;
    return false;
}

void H264FileWriter::close()
{
    // The check makes a repeated close harmless, such as an explicit one followed by the
    // destructor.
    if (m_maker.IsMaking())
        m_maker.EndMakeVideo();
}
