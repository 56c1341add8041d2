/*
 * Encodes bottom-up RGB24 pictures into a video file through FFmpeg: the scaler turns each picture
 * into YUV 4:2:0, the encoder compresses it, and its packets go to the container. Size, rate and
 * file name are set first, then open() builds the whole chain, writeFrame() takes one picture per
 * call and close() finishes the file. A step of open() that fails tears down what was built so far
 * through release(). m_state keeps the latest status, and a negative one makes open() refuse.
 */
#include "H264FileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

H264FileWriter::H264FileWriter()
{
    m_codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (m_codec)
        m_codecContext = avcodec_alloc_context3(m_codec);
    // Without an encoder or a context the state starts at -1, so open() returns before it touches
    // either.
    m_state = m_codecContext ? 0 : -1;
}

H264FileWriter::~H264FileWriter()
{
    close();
    avcodec_free_context(&m_codecContext);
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

// Leaves m_state as the failed call set it, so state() can still report the error after the
// teardown.
bool H264FileWriter::fail(const char *message)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
    release();
    return false;
}

bool H264FileWriter::open()
{
    // A live m_formatContext means a file is already open; a second open() would lose it.
    if (m_state < 0 || m_width <= 0 || m_height <= 0 || m_fps <= 0 || m_formatContext)
        return false;
    // release() frees a codec context that has been opened, so a reopened writer needs a new one
    // here.
    if (!m_codecContext) {
        m_codecContext = avcodec_alloc_context3(m_codec);
        if (!m_codecContext)
            return false;
    }

    m_codecContext->bit_rate = 40000000;
    m_codecContext->width = m_width;
    m_codecContext->height = m_height;
    // One tick lasts one picture: at 25 fps the time base is 1/25 s, and the picture with pts 50
    // is shown at 2 s.
    m_codecContext->time_base = AVRational{1, m_fps};
    m_codecContext->framerate = AVRational{m_fps, 1};
    m_codecContext->gop_size = 50;
    m_codecContext->max_b_frames = 0;
    m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codecContext->codec_id = AV_CODEC_ID_H264;
    m_codecContext->thread_count = 8;
    // Puts the stream parameters into the context's extradata rather than before key frames, as
    // containers such as MP4 need. It must be set before avcodec_open2().
    m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    m_state = avcodec_open2(m_codecContext, m_codec, nullptr);
    if (m_state != 0)
        return fail(" avcodec_open2  failed!");
    std::printf("avcodec_open2 success!\n");

    const QByteArray name = m_fileName.toUtf8();
    m_state = avformat_alloc_output_context2(&m_formatContext, nullptr, nullptr, name.constData());
    if (m_state < 0 || !m_formatContext)
        return fail(" avformat_alloc_output_context2  failed!");
    m_stream = avformat_new_stream(m_formatContext, nullptr);
    if (!m_stream)
        return fail(" avformat_new_stream  failed!");
    m_stream->id = 0;
    m_stream->time_base = m_codecContext->time_base;
    // Runs after avcodec_open2() because the extradata copied here is only filled in by opening
    // the encoder.
    m_state = avcodec_parameters_from_context(m_stream->codecpar, m_codecContext);
    if (m_state < 0)
        return fail(" avcodec_parameters_from_context  failed!");
    // With a zero tag the muxer picks the one that suits its container.
    m_stream->codecpar->codec_tag = 0;

    // Both sides have the same size, so this converts the pixel format without resizing.
    m_scaler = sws_getCachedContext(m_scaler, m_width, m_height, AV_PIX_FMT_RGB24, m_width,
                                    m_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                    nullptr);
    if (!m_scaler)
        return fail(" sws_getCachedContext  failed!");

    m_yuvFrame = av_frame_alloc();
    if (!m_yuvFrame)
        return fail(" av_frame_get_buffer  failed!");
    m_yuvFrame->format = AV_PIX_FMT_YUV420P;
    m_yuvFrame->width = m_width;
    m_yuvFrame->height = m_height;
    m_state = av_frame_get_buffer(m_yuvFrame, 32);
    if (m_state < 0)
        return fail(" av_frame_get_buffer  failed!");

    m_state = avio_open(&m_formatContext->pb, name.constData(), AVIO_FLAG_WRITE);
    if (m_state < 0)
        return fail(" avio_open  failed!");
    // The muxer may replace the stream's time base in this call, which is why writePackets()
    // rescales the timestamps.
    m_state = avformat_write_header(m_formatContext, nullptr);
    if (m_state < 0)
        return fail(" avformat_write_header  failed!");
    m_headerWritten = true;

    // This frame gets no pixel buffer of its own: writeFrame() points it at the caller's picture.
    // Being non-null, it also tells writeFrame() that the writer is open.
    m_rgbFrame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_rgbFrame || !m_packet) {
        release();
        return false;
    }
    m_rgbFrame->format = AV_PIX_FMT_RGB24;
    m_rgbFrame->width = m_width;
    m_rgbFrame->height = m_height;
    m_pts = 0;
    m_state = 0;
    return true;
}

// Takes out all packets the encoder has ready. EAGAIN means it wants another picture and EOF that
// a flush is complete, so both end the loop as success.
bool H264FileWriter::writePackets()
{
    for (;;) {
        const int rc = avcodec_receive_packet(m_codecContext, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            m_state = rc;
            return false;
        }
        if (m_packet->duration == 0)
            m_packet->duration = 1; // one frame; the last one would be cut otherwise
        // From picture ticks to stream ticks: at 25 fps with a stream time base of 1/12800, pts 3
        // becomes 3 * 512 = 1536.
        av_packet_rescale_ts(m_packet, m_codecContext->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        m_state = av_interleaved_write_frame(m_formatContext, m_packet);
        av_packet_unref(m_packet);
        if (m_state < 0)
            return false;
    }
}

bool H264FileWriter::writeFrame(const unsigned char *rgb)
{
    if (!m_rgbFrame || !rgb)
        return false;
    // Alignment 1 means rows of exactly width * 3 bytes without padding. The pixels are not
    // copied, so the buffer must stay valid until this call returns.
    m_state = av_image_fill_arrays(m_rgbFrame->data, m_rgbFrame->linesize, rgb, AV_PIX_FMT_RGB24,
                                   m_width, m_height, 1);
    if (m_state < 0)
        return false;

    // Bottom-up rows: start at the last row and walk backwards.
    m_rgbFrame->data[0] += m_rgbFrame->linesize[0] * (m_height - 1);
    // For a 4 x 3 picture the stride is 12: data[0] has moved 24 bytes to the last row, and a
    // stride of -12 leads back to the first.
    m_rgbFrame->linesize[0] = -m_rgbFrame->linesize[0];

    // The encoder may still hold a reference to the previous picture's buffer; this switches to a
    // new buffer in that case instead of overwriting it.
    m_state = av_frame_make_writable(m_yuvFrame);
    if (m_state < 0)
        return false;
    sws_scale(m_scaler, m_rgbFrame->data, m_rgbFrame->linesize, 0, m_height, m_yuvFrame->data,
              m_yuvFrame->linesize);

    m_yuvFrame->pts = m_pts++;
    m_state = avcodec_send_frame(m_codecContext, m_yuvFrame);
    if (m_state != 0)
        return false;
    return writePackets();
}

void H264FileWriter::close()
{
    if (m_headerWritten) {
        // Flush the frames the encoder still holds before the trailer.
        if (avcodec_send_frame(m_codecContext, nullptr) == 0)
            writePackets();
        av_write_trailer(m_formatContext);
        m_headerWritten = false;
    }
    release();
}

// Works from any half-built state, since the pointers not yet set are null. The output file is
// closed before the format context that holds its handle is freed, and the stream goes with that
// context.
void H264FileWriter::release()
{
    if (m_formatContext) {
        if (m_formatContext->pb)
            avio_closep(&m_formatContext->pb);
        avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
        m_stream = nullptr;
    }
    m_headerWritten = false;
    av_frame_free(&m_rgbFrame);
    av_frame_free(&m_yuvFrame);
    av_packet_free(&m_packet);
    sws_freeContext(m_scaler);
    // sws_freeContext() takes the pointer by value and cannot reset it, unlike the frame and
    // packet calls above.
    m_scaler = nullptr;
    // An opened codec context cannot be opened again: start a fresh one.
    if (m_codecContext && avcodec_is_open(m_codecContext))
        avcodec_free_context(&m_codecContext);
}
