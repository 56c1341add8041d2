#pragma once
// Reading WAV headers and asking sox, ffprobe and espeak-ng about audio.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace testsupport {

struct WavHeader
{
    QByteArray riff, wave, fmt, data;
    uint32_t riffSize = 0, fmtSize = 0, sampleRate = 0, byteRate = 0, dataSize = 0;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
};

// False when the file is shorter than 44 bytes.
bool readWavHeader(const QString &path, WavHeader &out);

// Runs a program to its end; standard output trimmed, or an empty string with
// ok false when it does not start or fails.
QString runProgram(const QString &program, const QStringList &args, bool *ok = nullptr);

// "sox --i -<option> path", e.g. option "r" for the rate or "D" for seconds.
QString soxInfo(const QString &option, const QString &path);

// ffprobe's sample_rate, channels and bits_per_sample of the first stream as
// "rate,channels,bits".
QString ffprobeFormat(const QString &path);

// Seconds of speech that the espeak-ng program makes for text with voice.
double espeakProgramSeconds(const QString &text, const QString &voice, const QString &folder);

} // namespace testsupport
