#pragma once

#include <QString>

#include <vgx/CVideoMakerFFmpegImpl.h>

// Encodes RGB24 pictures of one size (rows bottom to top) into an H.264
// video file; the container follows the file name's extension. The
// encoding is the video maker's, with this writer's own encoder settings.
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

    // The last FFmpeg return code: 0 when all went well, -1 without an
    // H.264 encoder.
    int state() const { return m_state; }

private:
    int m_state = 0;
    int m_fps = 25;
    int m_width = 0;
    int m_height = 0;
    QString m_fileName;
    vgx::CVideoMakerFFmpegImpl m_maker;
};
