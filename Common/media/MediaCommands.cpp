/*
 * Builds argument lists for ffmpeg and 7z, runs them and turns the outcome into texts or codes for
 * the caller. The ffmpeg operations go through runFfmpeg, which adds a call site number to the
 * failure text. Narration passes through a map of start times: clipAudioToRange cuts the tracks
 * and shifts their keys, mixAudioTracks delays and mixes them into one file, and addAudioToVideo
 * turns a track into AAC and muxes it with the film. Durations come from the FFmpeg libraries
 * instead, and packFolder can also write a ZIP without an outside program.
 */
#include "MediaCommands.h"

#include "FileHelpers.h"
#include "IdHelpers.h"
#include "ProcessRunner.h"

#include <KRVCommon.h>
#include <KRVException.h>
#include <KRVZip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

#include <vgx/FFmpegLibraries.h>

namespace GlobalUtils {

namespace {

const QString kSource = QStringLiteral("Common\\GlobalUtils");

// These numbers appear only in failure texts, where they tell the operations apart: a failed cut
// gives "Common\GlobalUtils 1161". Keep them distinct.
enum CallSite : unsigned int {
    kCut = 1161,
    kReencode = 1100,
    kConcat = 80,
    kMix = 1153,
    kAac = 1124,
    kMux = 1219,
    kPalette = 94,
    kGif = 100,
    kPcm = 1115,
};

QString runFfmpeg(const QStringList &arguments, unsigned int callSite)
{
    return runProcessAndWait(ffmpegProgram(), arguments, kSource, callSite);
}

// A file next to the path: its folder, its name without extension, suffix.
QString besideAs(const QString &path, const QString &suffix)
{
    return extractFilePath(path) + extractFileNameOnly(path) + suffix;
}

// One line of a concat list: the path quoted, a quote written as '\''.
QByteArray concatLine(const QString &path)
{
    // The path must be absolute, since ffmpeg resolves relative entries against the folder of the
    // list file, which here is a temporary one.
    QString quoted = QFileInfo(path).absoluteFilePath();
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QByteArrayLiteral("file '") + quoted.toUtf8() + '\'';
}

} // namespace

QString ffmpegProgram()
{
    return ProcessRunner::locate({QStringLiteral("ffmpeg")});
}

QString sevenZipProgram()
{
    return ProcessRunner::locate({QStringLiteral("7z"), QStringLiteral("7za"), QStringLiteral("7zz")});
}

QString runProcessAndWait(const QString &program, const QStringList &arguments,
                          const QString &sourceName, unsigned int callSite, int /*showFlag*/,
                          bool wait)
{
    const QString failure = QStringLiteral("%1 %2").arg(sourceName).arg(callSite);
    if (!wait) {
        QProcess *process = ProcessRunner::start(program, arguments);
        if (!process)
            return failure;
        // Let it run on its own; the object goes when the program ends.
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         process, &QObject::deleteLater);
        // Without wait an empty text says only that the program started; its exit code is not
        // reported.
        return QString();
    }
    return ProcessRunner::run(program, arguments).ok() ? QString() : failure;
}

QString startProgram(const QString &program, const QStringList &arguments, QProcess **process,
                     int /*showFlag*/, bool wait)
{
    const QString failure = QStringLiteral("启动程序出错!");
    if (process)
        *process = nullptr;
    if (wait)
        return ProcessRunner::run(program, arguments).ok() ? QString() : failure;
    QProcess *started = ProcessRunner::start(program, arguments);
    if (!started)
        return failure;
    // A caller that asked for the process must delete it; otherwise the object deletes itself when
    // the program ends.
    if (process)
        *process = started;
    else
        QObject::connect(started, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         started, &QObject::deleteLater);
    return QString();
}

// Each unit is cut off, not rounded. With 3725678 ms and "." the hours are 1, the minutes 62 % 60
// = 2, the seconds 3725 % 60 = 5 and the hundredths 678 / 10 = 67, which gives "1:02:05.67".
QString formatMediaTime(quint64 ms, const QString &separator)
{
    const quint64 hours = ms / 3600000;
    const quint64 minutes = ms / 60000 % 60;
    const quint64 seconds = ms / 1000 % 60;
    const quint64 hundredths = ms % 1000 / 10;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, zero).arg(seconds, 2, 10, zero)
           + separator + QStringLiteral("%1").arg(hundredths, 2, 10, zero);
}

// The -t value is a length, not an end time: a start of 5000 and a duration of 2500 give "-ss
// 0:00:05.00" and "-t 0:00:02.50". The streams are copied without encoding, so a cut can fall only
// between packets. Because -ss stands after -i, it applies to the output, and ffmpeg reads the
// input from its beginning.
QStringList cutMediaArguments(const QString &input, quint64 startMs, quint64 durationMs,
                              const QString &output)
{
    const QString dot = QStringLiteral(".");
    return {QStringLiteral("-i"), input,
            QStringLiteral("-ss"), formatMediaTime(startMs, dot),
            QStringLiteral("-codec"), QStringLiteral("copy"),
            QStringLiteral("-t"), formatMediaTime(durationMs, dot),
            QStringLiteral("-y"), output};
}

QString cutMedia(const QString &input, quint64 startMs, quint64 durationMs, const QString &output)
{
    return runFfmpeg(cutMediaArguments(input, startMs, durationMs, output), kCut);
}

void reencodeVideo(const QString &videoPath)
{
    // The result is first written beside the input under a new id, so ffmpeg never writes to the
    // file it reads and the rename stays within one folder.
    const QString output = besideAs(videoPath, QStringLiteral("_%1.mp4").arg(newId64()));
    const QString result = runFfmpeg({QStringLiteral("-i"), videoPath, QStringLiteral("-qscale"),
                                      QStringLiteral("0"), QStringLiteral("-r"),
                                      QStringLiteral("25"), QStringLiteral("-y"), output},
                                     kReencode);
    // The input is replaced only when ffmpeg reported success and the new file is really there.
    if (!result.isEmpty() || !fileExists(output))
        return;
    // rename(2) replaces the input in one step; nothing is lost on failure.
    std::rename(QFile::encodeName(output).constData(), QFile::encodeName(videoPath).constData());
}

QString concatVideos(const QStringList &files, const QString &output)
{
    if (files.isEmpty())
        return QString();
    if (files.size() == 1)
        return files.first();
    // ffmpeg skips a part it cannot open and still ends with success.
    for (const QString &file : files) {
        if (!QFileInfo(file).isReadable())
            return QStringLiteral("%1 %2").arg(kSource).arg(kConcat);
    }
    // The list file lives as long as this object, which outlasts the ffmpeg run below because that
    // call waits.
    QTemporaryFile list;
    if (!list.open())
        return QString();
    QByteArray text;
    for (const QString &file : files) {
        if (!text.isEmpty())
            text += '\n';
        text += concatLine(file);
    }
    if (list.write(text) != text.size() || !list.flush())
        return QString();
    // Closing keeps the file on disk but gives up the handle, so that ffmpeg can open it.
    list.close();
    // The option "-safe 0" is needed because the concat reader otherwise refuses absolute paths.
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                      QStringLiteral("0"), QStringLiteral("-i"),
                      QDir::toNativeSeparators(list.fileName()), QStringLiteral("-c"),
                      QStringLiteral("copy"), output},
                     kConcat);
}

// Works on [r, g), the span of each track on the timeline. With a window of 10000 to 20000, a
// track at 8000 lasting 5 s ends at 13000; it is cut from offset 2000 for 3000 ms and gets key 0.
// A track at 15000 lasting 2 s fits whole and keeps its file under key 5000. A track whose cut
// fails is left out, and the returned text is empty in either case.
QString clipAudioToRange(NarrationMap &narration, quint64 startMs, quint64 endMs)
{
    if (narration.isEmpty())
        return QString();
    NarrationMap clipped;
    for (auto it = narration.cbegin(); it != narration.cend(); ++it) {
        const quint64 r = it.key();
        const QString &file = it.value();
        const double seconds = mediaDuration(file.toUtf8());
        if (seconds < 0)
            continue; // unreadable: it would break the mix
        const quint64 g = r + static_cast<quint64>(seconds * 1000.0);
        // Drops tracks without length and those that only touch the window, such as one that ends
        // exactly at startMs.
        if (g == r || !(startMs < g && r < endMs))
            continue;
        const quint64 l = std::max(startMs, r);
        if (r < startMs || endMs < g) {
            // Cut from the window's offset into the file.
            const QString clip = besideAs(file, QStringLiteral("_clip.mp3"));
            if (cutMedia(file, l - r, std::min(g, endMs) - l, clip).isEmpty())
                clipped.insert(l - startMs, clip);
        } else {
            clipped.insert(r - startMs, file);
        }
    }
    // Assigned only after the loop, which still walks the old map and holds references to its file
    // names.
    narration = clipped;
    return QString();
}

// Delays each input by its own start plus the common delay, once for each of two channels, then
// mixes the results. Tracks at 0 and 1500 with a delay of 200 give
// "[0]adelay=200|200[del0];[1]adelay=1700|1700[del1];[del0][del1]amix=2".
QString mixFilterGraph(const NarrationMap &narration, quint64 delayMs)
{
    QString filters;
    QString labels;
    int i = 0;
    for (auto it = narration.cbegin(); it != narration.cend(); ++it, ++i) {
        filters += QStringLiteral("[%1]adelay=%2|%2[del%1];").arg(i).arg(delayMs + it.key());
        labels += QStringLiteral("[del%1]").arg(i);
    }
    return filters + labels + QStringLiteral("amix=%1").arg(i);
}

QString mixAudioTracks(const NarrationMap &narration, const QString &output, quint64 delayMs)
{
    if (narration.isEmpty())
        return QString();
    QStringList arguments;
    // The inputs must be listed in map order, because mixFilterGraph numbers them by walking the
    // same map.
    for (auto it = narration.cbegin(); it != narration.cend(); ++it)
        arguments << QStringLiteral("-i") << it.value();
    arguments << QStringLiteral("-filter_complex") << mixFilterGraph(narration, delayMs)
              << QStringLiteral("-y") << output;
    return runFfmpeg(arguments, kMix);
}

QString convertToAac(const QString &input, const QString &output, double padToSeconds)
{
    QStringList arguments = {QStringLiteral("-i"), input};
    // Silence after the end up to the length asked for (nothing is cut).
    if (padToSeconds > 0)
        arguments << QStringLiteral("-af") << QStringLiteral("apad=whole_dur=%1").arg(padToSeconds, 0, 'f', 3);
    // narrationPadSeconds counts its frames at this 16 kHz rate, so the two must change together.
    arguments << QStringLiteral("-acodec") << QStringLiteral("aac") << QStringLiteral("-strict")
              << QStringLiteral("experimental") << QStringLiteral("-ab") << QStringLiteral("128k")
              << QStringLiteral("-ar") << QStringLiteral("16k") << QStringLiteral("-ac") << QStringLiteral("2")
              << QStringLiteral("-y") << output;
    return runFfmpeg(arguments, kAac);
}

double narrationPadSeconds(double filmSeconds)
{
    // The narration lasts as long as the film, however early it ends. The
    // encoder adds a frame in front and rounds up to whole frames (1024
    // samples at 16 kHz): two frames less keep the sound inside the film.
    const double frame = 1024 / 16000.0;
    // One frame is 1024 / 16000 = 0.064 s, so a film of 10 s gives 9.872. A film of 0.128 s or
    // less, or the -1 of an unreadable one, gives 0, which convertToAac takes as no padding.
    return filmSeconds > 2 * frame ? filmSeconds - 2 * frame : 0;
}

QString narrationAacPath(const QString &audio)
{
    return besideAs(audio, QStringLiteral(".aac"));
}

// Nothing is encoded here, so the sound must already be AAC; addAudioToVideo sees to that by
// calling convertToAac first.
QString muxAudioIntoVideo(const QString &aac, const QString &video, const QString &output)
{
    return runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-i"), aac,
                      QStringLiteral("-vcodec"), QStringLiteral("copy"), QStringLiteral("-acodec"),
                      QStringLiteral("copy"), QStringLiteral("-y"), output},
                     kMux);
}

// The AAC file is written beside the audio and stays there after the mux. A failed conversion ends
// the work before the output is touched.
QString addAudioToVideo(const QString &audio, const QString &video, const QString &output)
{
    const QString aac = narrationAacPath(audio);
    const QString result = convertToAac(audio, aac, narrationPadSeconds(mediaDuration(video.toUtf8())));
    if (!result.isEmpty())
        return result;
    return muxAudioIntoVideo(aac, video, output);
}

// Works in two passes, since a GIF has at most 256 colours per palette: the first collects a
// palette from the whole film, the second draws the frames with it.
QString convertVideoToGif(const QString &input, const QString &output)
{
    if (!QFile::exists(input))
        return input + QStringLiteral("文件不存在！");
    // The palette goes to a folder of its own, not to the current folder.
    QTemporaryDir work;
    if (!work.isValid())
        return QStringLiteral("%1 %2").arg(kSource).arg(kPalette);
    const QString palette = work.filePath(QStringLiteral("palette.png"));
    const QString result =
        runFfmpeg({QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-vf"),
                   QStringLiteral("fps=12,scale=720:-1:flags=lanczos,palettegen"), palette},
                  kPalette);
    if (!result.isEmpty())
        return result;
    // The rate and scale must match those of the first pass, so that the palette is made from the
    // same frames. [1:v] is the palette, the second input, and "-loop -1" makes the GIF play once.
    return runFfmpeg({QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-i"),
                      palette, QStringLiteral("-loop"), QStringLiteral("-1"),
                      QStringLiteral("-filter_complex"),
                      QStringLiteral("fps=12,scale=720:-1:flags=lanczos[x];[x][1:v]paletteuse"),
                      output},
                     kGif);
}

QString convertPcmToMp3(const QVector<QString> &pcmFiles)
{
    QString firstFailure;
    // A failed file does not stop the loop; the rest are still converted. The options before -i
    // describe the input, because raw PCM has no header to read them from.
    for (const QString &pcm : pcmFiles) {
        const QString result =
            runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("s16be"),
                       QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                       QStringLiteral("16000"), QStringLiteral("-acodec"),
                       QStringLiteral("pcm_s16le"), QStringLiteral("-i"), pcm,
                       QStringLiteral("-y"), besideAs(pcm, QStringLiteral(".mp3"))},
                      kPcm);
        // Once a failure is stored, later results no longer replace it.
        if (firstFailure.isEmpty())
            firstFailure = result;
    }
    return firstFailure;
}

double mediaDuration(const QByteArray &utf8Path)
{
    if (!vgx::ffmpeg::available())
        return -1;
    AVFormatContext *context = nullptr;
    // A failed open frees the context itself, so there is nothing to close on this return.
    if (vgx::avformat_open_input(&context, utf8Path.constData(), nullptr, nullptr) != 0)
        return -1;
    // Some formats carry no duration in their header, and this call can estimate it from the
    // streams. Its result is not needed, as the check of the duration below decides.
    vgx::avformat_find_stream_info(context, nullptr);
    const int64_t duration = context->duration;
    vgx::avformat_close_input(&context);
    if (duration == AV_NOPTS_VALUE || duration < 0)
        return -1;
    // The container duration is in microseconds: 5250000 gives 5.25.
    return duration / 1000000.0;
}

QStringList compressWith7zArguments(const QString &folder, const QString &archive,
                                    qint64 folderBytes, int threads)
{
    QString pattern = QFileInfo(folder).absoluteFilePath();
    if (!pattern.endsWith(QLatin1Char('/')))
        pattern += QLatin1Char('/');
    pattern += QLatin1Char('*');
    QStringList arguments = {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-r"),
                             archive, pattern};
    const QString mmt = QStringLiteral("-mmt=%1").arg(threads);
    // Up to and including 1 GiB (1024 * 1024 * 1024 bytes) the fastest level with small solid
    // blocks is used; larger folders get the strongest level and blocks of 4096 MB, which costs
    // far more time and memory.
    if (folderBytes <= 1073741824)
        arguments << QStringLiteral("-m0=LZMA2") << QStringLiteral("-mx=1")
                  << QStringLiteral("-ms=8m") << mmt << QStringLiteral("-slp");
    else
        arguments << QStringLiteral("-m0=LZMA2") << QStringLiteral("-mx=9")
                  << QStringLiteral("-ms=4096m") << mmt << QStringLiteral("-slp");
    return arguments;
}

unsigned int compressWith7z(const QString &folder, const QString &archive)
{
    const ProcessRunner::Result result = ProcessRunner::run(
        sevenZipProgram(), compressWith7zArguments(folder, archive, folderSize(folder),
                                                   std::max(1, QThread::idealThreadCount())));
    // Checked before the exit code, which means nothing for a program that never ran or crashed.
    if (!result.started)
        return 1000;
    if (result.crashed)
        return 1001;
    // Any code but 0 counts as a failure, even 7z's 1, which stands for a mere warning.
    if (result.exitCode != 0)
        return static_cast<unsigned int>(result.exitCode);
    // An exit code of 0 is not enough: without an archive file the result is 2.
    return QFileInfo(archive).isFile() ? 0 : 2;
}

void packFolder(const QString &folder, const QString &archive, bool use7z)
{
    // The 7z command "a" would otherwise add to the old archive and keep its entries.
    if (fileExists(archive))
        deleteFile(archive);
    if (!directoryExists(folder))
        return;
    if (use7z) {
        const unsigned int code = compressWith7z(folder, archive);
        if (code != 0)
            throw KRVException(QObject::tr("zip file error!error code:") + QString::number(code), -1);
        return;
    }
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly))
        return;
    IKRVZipFile *zip = createZipFile(QString());
    try {
        zip->addFolder(folder, true, QString(), QString(), 0);
        zip->writeTo(&file);
    } catch (...) {
        // Any exception is passed on unchanged, but only after the writer is released and the file
        // closed and removed.
        zip->release();
        file.close();
        file.remove(); // no half-written archive
        throw;
    }
    zip->release();
    file.close();
}

} // namespace GlobalUtils
