#pragma once
// Small helpers of the media tests: run a program, probe a file, make media.
#include <QString>
#include <QStringList>

namespace mediatest {

// Runs the program with the arguments; returns its standard output, or a
// null text when it cannot start or ends with a non-zero code.
QString run(const QString &program, const QStringList &arguments);

// ffprobe's value of one stream entry ("nb_read_frames", "codec_name", ...)
// of the first stream of the given type ("v" or "a").
QString streamEntry(const QString &file, const QString &type, const QString &entry);

// Container duration in seconds, -1 when unreadable.
double duration(const QString &file);

// A tone of the given length as MP3 (or any extension ffmpeg knows).
bool makeTone(const QString &file, double seconds, int frequency = 440);

// A small test video of the given length, 64x48, 25 fps, H.264 in MP4.
bool makeVideo(const QString &file, double seconds, int fps = 25);

} // namespace mediatest
