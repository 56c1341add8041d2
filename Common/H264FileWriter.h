#pragma once

#include <QString>

#include <cstdint>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Encodes RGB24 pictures of one size (rows bottom to top) into an H.264
// video file; the container follows the file name's extension.
class H264FileWriter
{
public:
    H264FileWriter();
    ~H264FileWriter();
    H264FileWriter(const H264FileWriter &) = delete;
    H264FileWriter &operator=(const H264FileWriter &) = delete;

    void setSize(int width, int height);
    void setFileName(const QString &fileName);
    void setFps(int fps);

    bool open();
    // One picture of width * height * 3 bytes, bottom row first.
    bool writeFrame(const unsigned char *rgb);
    // Drains the encoder, writes the trailer and closes the file.
    void close();

    int state() const { return m_state; }

private:
    bool fail(const char *message);
    bool writePackets();
    void release();

    int m_state = 0;
    const AVCodec *m_codec = nullptr;
    AVCodecContext *m_codecContext = nullptr;
    AVFrame *m_rgbFrame = nullptr;
    int m_fps = 25;
    int m_width = 0;
    int m_height = 0;
    QString m_fileName;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_yuvFrame = nullptr;
    AVFormatContext *m_formatContext = nullptr;
    AVStream *m_stream = nullptr;
    AVPacket *m_packet = nullptr;
    int64_t m_pts = 0;
    bool m_headerWritten = false;
};
