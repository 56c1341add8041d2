/*
 * Measures audio files for the speech tests, partly by decoding the WAV header directly and partly
 * by asking command-line programs. The program queries all go through runProgram, which turns a
 * failed run into an empty string. espeakProgramSeconds chains two of them: it has a file
 * synthesised, then measures it through soxInfo.
 */
#include "AudioProbe.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {

// Reads a little-endian number from its last byte down: 80 3E 00 00 gives 0x3E80, which is 16000.
// The unsigned cast keeps bytes from 0x80 up from being sign-extended.
uint32_t le(const QByteArray &b, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

bool readWavHeader(const QString &path, WavHeader &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(44);
    // Checked before any field is set, so a false return leaves out untouched.
    if (h.size() < 44)
        return false;
    out.riff = h.mid(0, 4);
    out.riffSize = le(h, 4, 4);
    out.wave = h.mid(8, 4);
    out.fmt = h.mid(12, 4);
    out.fmtSize = le(h, 16, 4);
    out.format = static_cast<uint16_t>(le(h, 20, 2));
    out.channels = static_cast<uint16_t>(le(h, 22, 2));
    out.sampleRate = le(h, 24, 4);
    out.byteRate = le(h, 28, 4);
    out.blockAlign = static_cast<uint16_t>(le(h, 32, 2));
    out.bits = static_cast<uint16_t>(le(h, 34, 2));
    out.data = h.mid(36, 4);
    out.dataSize = le(h, 40, 4);
    return true;
}

QString runProgram(const QString &program, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(program, args);
    // The chain stops at the first failure; a crash, a non-zero exit code or a run past 60 seconds
    // all count as failed.
    const bool done = p.waitForStarted(10000) && p.waitForFinished(60000)
        && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

QString soxInfo(const QString &option, const QString &path)
{
    return runProgram("sox", {"--i", "-" + option, path});
}

QString ffprobeFormat(const QString &path)
{
    return runProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=sample_rate,channels,bits_per_sample", "-of",
                                  "csv=p=0", path});
}

double espeakProgramSeconds(const QString &text, const QString &voice, const QString &folder)
{
    const QString wav = folder + "/espeak-program.wav";
    bool ok = false;
    runProgram("espeak-ng", {"-v", voice, "-w", wav, text}, &ok);
    // -1.0 means espeak-ng failed; if only sox fails, the empty text converts to 0.0.
    return ok ? soxInfo("D", wav).toDouble() : -1.0;
}

} // namespace testsupport
