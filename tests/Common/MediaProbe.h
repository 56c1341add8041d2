#pragma once
// Small helpers of the media tests: run a program, probe a file, make media.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mediatest {

// Runs the program with the arguments; returns its standard output, or a
// null text when it cannot start or ends with a non-zero code.
QString run(const QString &program, const QStringList &arguments);

// ffprobe's value of one stream entry ("nb_read_frames", "codec_name", ...)
// of the first stream of the given type ("v" or "a").
QString streamEntry(const QString &file, const QString &type, const QString &entry);

// Container duration in seconds, -1 when unreadable.
double duration(const QString &file);

// The codec types of the file's streams in order ("video", "audio").
QStringList streamTypes(const QString &file);

// The picture shown at a time, top row first; png is the working file.
QImage frameAt(const QString &file, double seconds, const QString &png);

// Distinct colours (four bits a channel) on a grid of every fourth pixel.
int distinctColours(const QImage &image);

// The sound from a time for a length, mixed to mono 16-bit samples at 8 kHz;
// empty when there is no audio there.
QVector<qint16> audioSamples(const QString &file, double fromSeconds, double seconds);

// A tone of the given length as MP3 (or any extension ffmpeg knows).
bool makeTone(const QString &file, double seconds, int frequency = 440);

// A small test video of the given length, 64x48, 25 fps, H.264 in MP4.
bool makeVideo(const QString &file, double seconds, int fps = 25);

} // namespace mediatest
