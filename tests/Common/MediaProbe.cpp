/*
 * Drives the ffmpeg and ffprobe command line tools and turns their output into values a test can
 * compare. Text results pass through run(), whose null return marks failure; the probes convert
 * that text, and the make functions only ask whether it is null. audioSamples starts its own
 * process because its output is binary. Calls block until the tool ends, and both tools must be
 * found by name.
 */
#include "MediaProbe.h"

#include <QProcess>

#include <cstring>
#include <set>

namespace mediatest {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 60 seconds for the end; a timeout counts as failure, like a program that cannot
    // start.
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return QString();
    // An exit code means nothing after a crash, so the exit status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QString();
    }
    // Never null on success, also when nothing was written.
    return QString::fromUtf8(process.readAllStandardOutput()).append(QLatin1String(""));
}

QString streamEntry(const QString &file, const QString &type, const QString &entry)
{
    // The type and ":0" form the stream specifier, so "v" becomes "v:0", the first video stream.
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-select_streams"), type + QStringLiteral(":0")};
    // ffprobe knows this entry only after decoding the stream, which it does on request; other
    // entries skip that cost.
    if (entry == QLatin1String("nb_read_frames"))
        args << QStringLiteral("-count_frames");
    // nw=1 and nk=1 drop the section wrapper and the key, leaving the bare value.
    args << QStringLiteral("-show_entries") << QStringLiteral("stream=") + entry
         << QStringLiteral("-of") << QStringLiteral("default=nw=1:nk=1") << file;
    return run(QStringLiteral("ffprobe"), args).trimmed();
}

double duration(const QString &file)
{
    const QString out = run(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                             QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file})
                            .trimmed();
    // A failed run gives empty text and an unknown duration gives "N/A"; neither converts, so both
    // end as -1.
    bool ok = false;
    const double d = out.toDouble(&ok);
    return ok ? d : -1;
}

QStringList streamTypes(const QString &file)
{
    // p=0 drops the section name, so the output is one type per line. "video\naudio\n" splits into
    // two entries, the empty part after the last newline being skipped.
    return run(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("stream=codec_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QImage frameAt(const QString &file, double seconds, const QString &png)
{
    // -ss stands before -i and so seeks in the input. -y overwrites the working file without
    // asking.
    run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                   QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), file,
                                   QStringLiteral("-frames:v"), QStringLiteral("1"), png});
    return QImage(png);
}

int distinctColours(const QImage &image)
{
    std::set<QRgb> colours;
    // The mask removes alpha and the low four bits of each channel, so 0x123456 and 0x1f3f5f both
    // count as 0x103050 and slight coding noise adds few colours. A 64x48 picture gives 16 x 12 =
    // 192 points, the most it can return; a null image gives 0.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(colours.size());
}

QVector<qint16> audioSamples(const QString &file, double fromSeconds, double seconds)
{
    // run() would decode the output as UTF-8 and damage the samples, so the raw bytes are read
    // here.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(fromSeconds),
                  QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-i"), file, QStringLiteral("-vn"),
                  QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("8000"),
                  QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    QVector<qint16> samples;
    if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return samples;
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // Two bytes make a sample: one second at 8000 Hz is 16000 bytes, hence 8000 samples. The copy
    // keeps the byte order, which suits a little-endian host.
    samples.resize(bytes.size() / 2);
    memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

bool makeTone(const QString &file, double seconds, int frequency)
{
    // ffmpeg writes its result to the file and leaves standard output empty, so success shows as
    // empty but not null text.
    return !run(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=%1:sample_rate=16000:duration=%2")
                     .arg(frequency)
                     .arg(seconds),
                 QStringLiteral("-y"), file})
                .isNull();
}

bool makeVideo(const QString &file, double seconds, int fps)
{
    // The frame count follows from rate and duration: 2 seconds at 25 fps give 50 frames. yuv420p
    // is set because the RGB test source would otherwise lead to a less widely playable format.
    return !run(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc=size=64x48:rate=%1:duration=%2").arg(fps).arg(seconds),
                 QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-y"), file})
                .isNull();
}

} // namespace mediatest
