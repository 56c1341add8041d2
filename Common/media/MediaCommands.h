#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QProcess;

// Video, audio and archive work through the outside programs ffmpeg and 7z
// and the FFmpeg libraries. Every ffmpeg operation returns an empty text on
// success and a failure text ("Common\GlobalUtils <n>") otherwise.
namespace GlobalUtils {

// Start time in milliseconds -> audio file; several files may share a time.
using NarrationMap = QMultiMap<quint64, QString>;

QString ffmpegProgram();
QString sevenZipProgram();

// Runs the program to its end (wait true) or only starts it; a failed start
// or an exit other than a normal one with code 0 gives "<source> <number>".
// The show flag is kept for the callers; windows are not shown either way.
QString runProcessAndWait(const QString &program, const QStringList &arguments,
                          const QString &sourceName, unsigned int callSite, int showFlag = 0,
                          bool wait = true);

// As runProcessAndWait with the failure text "启动程序出错!". Without wait the
// running process is handed back through process (owned by the caller);
// it is null when the start failed or the call waited.
QString startProgram(const QString &program, const QStringList &arguments, QProcess **process,
                     int showFlag = 0, bool wait = false);

// "H:MM:SS<separator>hh", hours unpadded, hundredths of a second last.
QString formatMediaTime(quint64 milliseconds, const QString &separator);

QStringList cutMediaArguments(const QString &input, quint64 startMs, quint64 durationMs,
                              const QString &output);
QString cutMedia(const QString &input, quint64 startMs, quint64 durationMs, const QString &output);

// Re-encodes the video at 25 frames per second in place; on failure the
// input stays as it was.
void reencodeVideo(const QString &videoPath);

QString concatVideos(const QStringList &files, const QString &output);

// Keeps the files that overlap the window [startMs, endMs), cut to the
// window, keyed by their offset from the window start.
QString clipAudioToRange(NarrationMap &narration, quint64 startMs, quint64 endMs);

QString mixFilterGraph(const NarrationMap &narration, quint64 delayMs);
QString mixAudioTracks(const NarrationMap &narration, const QString &output, quint64 delayMs);

// padToSeconds > 0: silence is added after the end up to that length.
QString convertToAac(const QString &input, const QString &output, double padToSeconds = 0);
// The length addAudioToVideo pads the sound of a film of that length to.
double narrationPadSeconds(double filmSeconds);
// Where addAudioToVideo puts the AAC form of the audio.
QString narrationAacPath(const QString &audio);
// The video and an AAC sound into the output, both copied.
QString muxAudioIntoVideo(const QString &aac, const QString &video, const QString &output);
// The audio is padded with silence to the video's length: its AAC form
// (narrationAacPath) muxed with the video.
QString addAudioToVideo(const QString &audio, const QString &video, const QString &output);
QString convertVideoToGif(const QString &input, const QString &output);

// Raw 16-bit mono 16 kHz PCM files to MP3 files beside them; the first
// failure text, empty when all succeeded.
QString convertPcmToMp3(const QVector<QString> &pcmFiles);

// Seconds, -1 when the file cannot be opened or has no duration.
double mediaDuration(const QByteArray &utf8Path);

QStringList compressWith7zArguments(const QString &folder, const QString &archive,
                                    qint64 folderBytes, int threads);
// 0 when the archive was written; else 7z's exit code, 1000 when 7z could
// not be started, 1001 when it crashed.
unsigned int compressWith7z(const QString &folder, const QString &archive);

// Packs the folder into the archive (replacing it) with 7z or as ZIP. A 7z
// failure throws KRVException "zip file error!error code:<n>" (code -1).
void packFolder(const QString &folder, const QString &archive, bool use7z);

} // namespace GlobalUtils
