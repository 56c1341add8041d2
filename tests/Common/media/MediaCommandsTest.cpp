/*
 * Runs the media helpers of GlobalUtils, and the ProcessRunner class, against real programs such
 * as ffmpeg, 7z and sh, and checks what they produce. Inputs are mostly generated on the spot
 * inside a TempDir, handed to the helper, and the output is then probed through mediatest. Many
 * helpers report through a returned string: empty for success, otherwise a source name with a site
 * number, which failure() builds for comparison. Many paths hold spaces, quotes or Chinese
 * characters, so that faulty quoting or encoding shows up.
 */
#include "MediaCommands.h"

#include "MediaProbe.h"
#include "KRVException.h"
#include "TempDir.h"

#include "ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace GlobalUtils;

namespace {

// Builds the error text expected from a helper that fails at the given site; failure(80) is
// "Common\GlobalUtils 80".
QString failure(int site)
{
    return QStringLiteral("Common\\GlobalUtils %1").arg(site);
}

// Mean volume in dB of the first half second of a file.
double meanVolume(const QString &file)
{
    QProcess p;
    // volumedetect reports its figures in ffmpeg's log, which goes to standard error, while the
    // null format throws the audio away. That is why the error output is searched below.
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-i"), file, QStringLiteral("-t"),
             QStringLiteral("0.5"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB")).match(err);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// A file of silence followed by a tone.
bool makeSilenceThenTone(const QString &file, double silence, double tone)
{
    // A null string from run means failure, so the result is negated. In the filter graph,
    // n=2:v=0:a=1 joins two segments with no video and one audio stream; both sources are made at
    // 16 kHz so that they fit together.
    return !mediatest::run(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anullsrc=r=16000:cl=mono:d=%1").arg(silence),
                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:sample_rate=16000:duration=%1")
                                .arg(tone),
                            QStringLiteral("-filter_complex"),
                            QStringLiteral("[0][1]concat=n=2:v=0:a=1"), QStringLiteral("-y"), file})
                .isNull();
}

TEST(MediaCommandsTest, FormatsMediaTime)
{
    // Hundredths are cut off, not rounded: 5 ms gives .00, and 59999 ms gives 59.99 instead of
    // carrying into the next minute. 3723456 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) +
    // 456 ms, shown as 45 hundredths. Hours get no leading zero.
    const struct
    {
        quint64 ms;
        const char *text;
    } cases[] = {
        {0, "0:00:00.00"},       {5, "0:00:00.00"},       {90000, "0:01:30.00"},
        {3723456, "1:02:03.45"}, {36000000, "10:00:00.00"}, {59999, "0:00:59.99"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatMediaTime(c.ms, QStringLiteral(".")), QLatin1String(c.text)) << c.ms;
    // The second argument stands only between seconds and hundredths; the colons stay.
    EXPECT_EQ(formatMediaTime(1500, QStringLiteral(",")), QStringLiteral("0:00:01,50"));
}

TEST(MediaCommandsTest, BuildsArgumentLists)
{
    // The first time becomes -ss and the second -t, so the second is a length, not an end point.
    // The quotes in the name stay as they are because each list item is one argument.
    EXPECT_EQ(cutMediaArguments(QStringLiteral("in \"x\".mp3"), 2000, 3723456,
                                QStringLiteral("out.mp3")),
              (QStringList{"-i", "in \"x\".mp3", "-ss", "0:00:02.00", "-codec", "copy", "-t",
                           "1:02:03.45", "-y", "out.mp3"}));

    NarrationMap two;
    two.insert(0, QStringLiteral("a.mp3"));
    two.insert(1500, QStringLiteral("b.mp3"));
    // The map's key is a track's start in milliseconds and becomes its delay, written once per
    // channel as 1500|1500. Inputs are named by their position in the map, not by file.
    EXPECT_EQ(mixFilterGraph(two, 0),
              QStringLiteral("[0]adelay=0|0[del0];[1]adelay=1500|1500[del1];[del0][del1]amix=2"));
    NarrationMap shared;
    shared.insert(700, QStringLiteral("a.mp3"));
    shared.insert(700, QStringLiteral("b.mp3"));
    // Two tracks may share a start, so one key can hold several files. The extra delay is added to
    // each: 700 + 300 = 1000.
    EXPECT_EQ(mixFilterGraph(shared, 300),
              QStringLiteral("[0]adelay=1000|1000[del0];[1]adelay=1000|1000[del1];[del0][del1]amix=2"));

    const QStringList small =
        compressWith7zArguments(QStringLiteral("/data/f"), QStringLiteral("/o/a.7z"), 1073741824, 4);
    // 1073741824 bytes is exactly 1 GiB and still counts as small: fast compression and 8 MB solid
    // blocks. One byte more, as below, switches to -mx=9 and 4096 MB blocks.
    EXPECT_EQ(small, (QStringList{"a", "-t7z", "-r", "/o/a.7z", "/data/f/*", "-m0=LZMA2", "-mx=1",
                                  "-ms=8m", "-mmt=4", "-slp"}));
    // The folder ends in a slash here, which must not be doubled before the star.
    const QStringList large = compressWith7zArguments(QStringLiteral("/data/f/"),
                                                      QStringLiteral("/o/a.7z"), 1073741825, 2);
    EXPECT_EQ(large, (QStringList{"a", "-t7z", "-r", "/o/a.7z", "/data/f/*", "-m0=LZMA2", "-mx=9",
                                  "-ms=4096m", "-mmt=2", "-slp"}));
}

TEST(MediaCommandsTest, StartsProgramsAndChecksTheirEnd)
{
    EXPECT_EQ(runProcessAndWait(QStringLiteral("true"), {}, QStringLiteral("Src"), 7), QString());
    EXPECT_EQ(runProcessAndWait(QStringLiteral("false"), {}, QStringLiteral("Src"), 7),
              QStringLiteral("Src 7"));
    // A program that cannot start and one that is killed are reported in the same form as a
    // non-zero exit, so the text does not tell them apart.
    EXPECT_EQ(runProcessAndWait(QStringLiteral("/no/such/program"), {}, QStringLiteral("Src"), 8),
              QStringLiteral("Src 8"));
    // $$ is the shell's own process id, so it kills itself and ends by a signal, without an exit
    // code.
    EXPECT_EQ(runProcessAndWait(QStringLiteral("sh"), {"-c", "kill -9 $$"}, QStringLiteral("Src"), 9),
              QStringLiteral("Src 9"));

    // An arbitrary non-null value, so that the null found below proves that startProgram sets the
    // pointer on failure too.
    QProcess *process = reinterpret_cast<QProcess *>(1);
    // With true as the last argument, the program's exit status counts as well, so a program that
    // starts but fails is reported as an error.
    EXPECT_EQ(startProgram(QStringLiteral("false"), {}, &process, 5, true),
              QStringLiteral("启动程序出错!"));
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(startProgram(QStringLiteral("/no/such/program"), {}, &process, 5, false),
              QStringLiteral("启动程序出错!"));
    EXPECT_EQ(process, nullptr);
    // With false the process comes back without its end being checked. It then belongs to the
    // caller, who waits for it and deletes it.
    EXPECT_EQ(startProgram(QStringLiteral("sleep"), {"0.1"}, &process, 5, false), QString());
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->waitForFinished(5000));
    delete process;

    EXPECT_FALSE(ffmpegProgram().isEmpty());
    EXPECT_TRUE(QFileInfo(ffmpegProgram()).isAbsolute());
}

TEST(MediaCommandsTest, RunsProgramsInAWorkingFolder)
{
    testsupport::TempDir dir;
    dir.write(QStringLiteral("in.txt"), "data");
    QByteArray output;
    const ProcessRunner::Result inFolder = ProcessRunner::run(
        QStringLiteral("sh"), {"-c", "pwd; cat in.txt; echo oops >&2"}, dir.path(), &output);
    EXPECT_TRUE(inFolder.ok());
    // pwd prints the real path, which differs from dir.path() if the temporary folder is reached
    // through a symbolic link. The output ends without a newline because in.txt has none.
    EXPECT_EQ(QString::fromLocal8Bit(output), QDir(dir.path()).canonicalPath() + QStringLiteral("\ndata"));
    EXPECT_EQ(inFolder.errorOutput, QStringLiteral("oops\n"));

    const ProcessRunner::Result missing =
        ProcessRunner::run(QStringLiteral("true"), {}, dir.file(QStringLiteral("no-such-folder")), &output);
    // The program exists, but a missing working folder keeps it from starting, and errorOutput
    // then carries a reason.
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorOutput.isEmpty());
}

TEST(MediaCommandsTest, RunsProgramsToTheirEndWithTheirOutputAndStatus)
{
    struct Case
    {
        const char *what;
        QStringList arguments;
        // True if the program was ended by a signal instead of exiting by itself.
        bool crashed;
        // The exit code, or the signal's number if crashed is set, such as 15 for SIGTERM.
        int exitCode;
        int outputBytes;
        int errorBytes;
    };
    // The last two cases need both pipes drained side by side. A runner that read one to its end
    // first would wait for ever, because the program blocks once the other is full; 200000 bytes
    // is well above the 64 KiB a Linux pipe usually holds. The cat case would hang as well if
    // standard input stayed open.
    const Case cases[] = {
        {"exit code", {"-c", "exit 3"}, false, 3, 0, 0},
        {"killed: the signal's number", {"-c", "kill -TERM $$"}, true, 15, 0, 0},
        {"standard input is empty", {"-c", "cat"}, false, 0, 0, 0},
        // Either pipe filled far past its buffer while the other waits.
        {"much error output before the output",
         {"-c", "yes | head -c 300000 >&2; yes | head -c 200000"}, false, 0, 200000, 300000},
        {"much output before the error output",
         {"-c", "yes | head -c 300000; yes | head -c 200000 >&2"}, false, 0, 300000, 200000},
    };
    for (const Case &c : cases) {
        QByteArray output;
        const ProcessRunner::Result r = ProcessRunner::run(QStringLiteral("sh"), c.arguments, QString(), &output);
        EXPECT_TRUE(r.started) << c.what;
        EXPECT_EQ(r.crashed, c.crashed) << c.what;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(output.size(), c.outputBytes) << c.what;
        EXPECT_EQ(r.errorOutput.size(), c.errorBytes) << c.what;
    }
    // Arguments reach the program verbatim: no shell reads them.
    QByteArray output;
    // The "sh" after the script becomes $0, so the two awkward strings arrive as $1 and $2. A
    // second shell in between would run $(echo x), expand the star and split at the semicolon.
    ProcessRunner::run(QStringLiteral("sh"), {"-c", "printf %s \"$1|$2\"", "sh", "a b;'c'", "$(echo x) *"},
                       QString(), &output);
    EXPECT_EQ(output, QByteArray("a b;'c'|$(echo x) *"));

    // The run ends with the program, not with what it left running.
    const ProcessRunner::Result left = ProcessRunner::run(
        QStringLiteral("sh"), {"-c", "(sleep 20; echo late; echo late >&2) & echo now; echo now >&2"}, QString(),
        &output);
    // The background part inherits both pipes and keeps them open for 20 s. A runner that waited
    // for them to close would take that long and also collect "late".
    EXPECT_TRUE(left.ok());
    EXPECT_EQ(output, QByteArray("now\n"));
    EXPECT_EQ(left.errorOutput, QStringLiteral("now\n"));
}

TEST(MediaCommandsTest, FindsProgramsBesideTheProgramFirst)
{
    // The process id keeps test programs running at the same time apart and makes a match on PATH
    // unlikely.
    const QString name = QStringLiteral("quillon-probe-%1").arg(QCoreApplication::applicationPid());
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    {
        // The block closes the file before it is looked up; a script still open for writing could
        // also not be run.
        QFile f(beside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
    }
    // The file beside the program exists but has no execute permission yet, so locate must skip it
    // and go on to the next name.
    EXPECT_EQ(ProcessRunner::locate({name, QStringLiteral("sh")}), QStandardPaths::findExecutable(QStringLiteral("sh")))
        << "not executable: the next name on PATH";
    QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ProcessRunner::locate({name, QStringLiteral("sh")}), beside);
    QFile::remove(beside);
    EXPECT_EQ(ProcessRunner::locate({name}), name) << "found nowhere: the bare name";
}

TEST(MediaCommandsTest, ReadsMediaDurations)
{
    testsupport::TempDir dir;
    const QString tone = dir.path() + QStringLiteral("/声音 1.mp3");
    ASSERT_TRUE(mediatest::makeTone(tone, 1.0));
    // The path goes in as UTF-8 bytes and the result is in seconds. MP3 stores whole frames and
    // encoder padding, so the length is only about right. -1 stands for no duration, whether the
    // file is missing or simply has none.
    EXPECT_NEAR(mediaDuration(tone.toUtf8()), 1.0, 0.1);
    EXPECT_EQ(mediaDuration(QByteArray("/no/such/file.mp3")), -1);
    // a still picture has no duration
    const QString png = dir.path() + QStringLiteral("/p.png");
    ASSERT_FALSE(mediatest::run(QStringLiteral("ffmpeg"),
                                {"-v", "error", "-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v",
                                 "1", "-y", png})
                     .isNull());
    EXPECT_EQ(mediaDuration(png.toUtf8()), -1);
}

TEST(MediaCommandsTest, CutsAndReportsFailures)
{
    testsupport::TempDir dir;
    const QString tone = dir.path() + QStringLiteral("/t.mp3");
    ASSERT_TRUE(mediatest::makeTone(tone, 2.0));
    const QString out = dir.path() + QStringLiteral("/cut \"1\".mp3");
    // Starts at 500 ms and runs for 1000 ms, so 1 s is expected; if the last number were an end
    // time, the cut would last 0.5 s.
    EXPECT_EQ(cutMedia(tone, 500, 1000, out), QString());
    EXPECT_NEAR(mediatest::duration(out), 1.0, 0.1);
    EXPECT_EQ(cutMedia(dir.path() + QStringLiteral("/missing.mp3"), 0, 1000, out), failure(1161));
}

TEST(MediaCommandsTest, ReencodesInPlaceAt25Fps)
{
    testsupport::TempDir dir;
    const QString folder = dir.path() + QStringLiteral("/影片 'a'");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString video = folder + QStringLiteral("/v.1.mp4");
    // Made at 12 frames per second, so a file left untouched would fail the rate check.
    ASSERT_TRUE(mediatest::makeVideo(video, 1.0, 12));
    reencodeVideo(video);
    EXPECT_EQ(mediatest::streamEntry(video, QStringLiteral("v"), QStringLiteral("r_frame_rate")),
              QStringLiteral("25/1"));
    // Nothing but the video may remain, so a temporary file has to be gone by now. The extra dot
    // in v.1.mp4 catches code that cuts a name at its first dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("v.1.mp4")});

    // a failed re-encode leaves the input as it was
    const QString broken = folder + QStringLiteral("/broken.mp4");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video");
    }
    reencodeVideo(broken);
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a video"));
}

TEST(MediaCommandsTest, ConcatenatesFilesWithAwkwardPaths)
{
    // No input gives an empty string and a single input gives back its own path without writing
    // the output. A non-empty result is therefore not always an error, and callers must take it as
    // the file to use.
    EXPECT_EQ(concatVideos({}, QStringLiteral("/tmp/x.mp4")), QString());
    EXPECT_EQ(concatVideos({QStringLiteral("/a/only.mp4")}, QStringLiteral("/tmp/x.mp4")),
              QStringLiteral("/a/only.mp4"));

    testsupport::TempDir dir;
    // The names hold quotes, a dollar sign, a semicolon and a backslash, characters with a special
    // meaning to a shell or in ffmpeg's concat lists.
    const QString folder = dir.path() + QStringLiteral("/it's \"q\" 中文 $HOME");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList parts = {folder + QStringLiteral("/片头 'a'.mp4"),
                               folder + QStringLiteral("/main;b.mp4"),
                               folder + QStringLiteral("/片尾\\c.mp4")};
    for (const QString &part : parts)
        ASSERT_TRUE(mediatest::makeVideo(part, 1.0));
    const QString out = folder + QStringLiteral("/全部.mp4");
    EXPECT_EQ(concatVideos(parts, out), QString());
    // Three parts of 1 s at 25 frames per second: 3 * 25 = 75.
    EXPECT_EQ(mediatest::streamEntry(out, QStringLiteral("v"), QStringLiteral("nb_read_frames")),
              QStringLiteral("75"));
    // an existing output is not overwritten (no -y): a failure, not a hang
    EXPECT_EQ(concatVideos(parts, out), failure(80));
    EXPECT_EQ(concatVideos({parts[0], folder + QStringLiteral("/missing.mp4")},
                           folder + QStringLiteral("/x.mp4")),
              failure(80));
}

TEST(MediaCommandsTest, ClipsNarrationToTheWindow)
{
    testsupport::TempDir dir;
    const QString kept = dir.path() + QStringLiteral("/kept.mp3");         // 4 s at 12000
    const QString early = dir.path() + QStringLiteral("/early 早.mp3");     // 5 s at 8000
    const QString late = dir.path() + QStringLiteral("/late.mp3");         // 5 s at 18000
    const QString atEnd = dir.path() + QStringLiteral("/at-end.mp3");      // 1 s at 20000
    const QString before = dir.path() + QStringLiteral("/before.mp3");     // 1 s at 8500
    const QString broken = dir.path() + QStringLiteral("/broken.mp3");     // unreadable at 5000
    ASSERT_TRUE(mediatest::makeTone(kept, 4));
    // 2 s of silence, then the tone: the part heard at the window start is the tone
    ASSERT_TRUE(makeSilenceThenTone(early, 2, 3));
    ASSERT_TRUE(mediatest::makeTone(late, 5));
    ASSERT_TRUE(mediatest::makeTone(atEnd, 1));
    ASSERT_TRUE(mediatest::makeTone(before, 1));
    QFile(broken).open(QIODevice::WriteOnly);

    NarrationMap map;
    map.insert(12000, kept);
    map.insert(8000, early);
    map.insert(18000, late);
    map.insert(20000, atEnd);
    map.insert(8500, before);
    map.insert(5000, broken);
    // The window runs from 10000 to 20000. early covers 8000 to 13000 and loses its first 2 s;
    // late covers 18000 to 23000 and loses its last 3 s; kept, 12000 to 16000, stays whole. before
    // ends at 9500 and atEnd starts exactly at the window's end, so both are dropped. So is
    // broken, whose duration cannot be read, and this does not count as an error.
    EXPECT_EQ(clipAudioToRange(map, 10000, 20000), QString());

    ASSERT_EQ(map.size(), 3);
    // Keys are now relative to the window's start: 12000 - 10000 = 2000, and 18000 becomes 8000. A
    // track that began before the window moves to 0. An uncut track keeps its own file.
    EXPECT_EQ(map.values(2000), QStringList{kept});
    ASSERT_EQ(map.values(0).size(), 1);
    const QString earlyClip = map.value(0);
    // A cut track gets a new file beside its source, and the map now points to that file.
    EXPECT_EQ(earlyClip, dir.path() + QStringLiteral("/early 早_clip.mp3"));
    EXPECT_NEAR(mediatest::duration(earlyClip), 3.0, 0.15);
    // The first 2 s of early are silent and are exactly the part before the window. A clip cut
    // from 0 would begin with that silence and measure far below -40 dB.
    EXPECT_GT(meanVolume(earlyClip), -40.0) << "cut from the window's offset, not from 0";
    ASSERT_EQ(map.values(8000).size(), 1);
    EXPECT_NEAR(mediatest::duration(map.value(8000)), 2.0, 0.15);

    NarrationMap empty;
    EXPECT_EQ(clipAudioToRange(empty, 0, 1000), QString());
    EXPECT_TRUE(empty.isEmpty());
}

TEST(MediaCommandsTest, MixesMuxesAndConverts)
{
    testsupport::TempDir dir;
    const QString a = dir.path() + QStringLiteral("/a 甲.mp3");
    const QString b = dir.path() + QStringLiteral("/b'.mp3");
    ASSERT_TRUE(mediatest::makeTone(a, 1.0, 440));
    ASSERT_TRUE(mediatest::makeTone(b, 1.0, 660));

    const QString mixed = dir.path() + QStringLiteral("/mix.mp3");
    // Nothing to mix counts as success, but no file is written, so a caller cannot rely on the
    // output existing.
    EXPECT_EQ(mixAudioTracks(NarrationMap(), mixed, 0), QString());
    EXPECT_FALSE(QFile::exists(mixed));
    NarrationMap map;
    map.insert(0, a);
    map.insert(500, b);
    EXPECT_EQ(mixAudioTracks(map, mixed, 200), QString());
    // The extra 200 ms delays both tracks: b starts at 500 + 200 = 700 ms and ends at 1700 ms,
    // which sets the length of the mix.
    EXPECT_NEAR(mediatest::duration(mixed), 1.7, 0.15);
    NarrationMap missing;
    missing.insert(0, dir.path() + QStringLiteral("/none.mp3"));
    EXPECT_EQ(mixAudioTracks(missing, mixed, 0), failure(1153));

    const QString video = dir.path() + QStringLiteral("/v.mp4");
    ASSERT_TRUE(mediatest::makeVideo(video, 1.0));
    const QString film = dir.path() + QStringLiteral("/film 成片.mp4");
    EXPECT_EQ(addAudioToVideo(mixed, video, film), QString());
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("codec_name")),
              QStringLiteral("aac"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("sample_rate")),
              QStringLiteral("16000"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("codec_name")),
              QStringLiteral("h264"));
    // The AAC version made from the mix stays on disk beside the MP3 after the call.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/mix.aac")));
    // Audio that ends before the video is padded to the video's length.
    const QString longer = dir.path() + QStringLiteral("/long.mp4");
    ASSERT_TRUE(mediatest::makeVideo(longer, 3.0));
    // film is left from the call above, so this helper overwrites its output, unlike concatVideos.
    EXPECT_EQ(addAudioToVideo(mixed, longer, film), QString());
    // The mix lasts about 1.7 s and the video 3 s, so without padding the two would lie 1.3 s
    // apart.
    EXPECT_NEAR(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("duration")).toDouble(),
                mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("duration")).toDouble(), 0.1);
    // The site number tells the inputs apart: unusable audio gives 1124, unusable video 1219.
    EXPECT_EQ(addAudioToVideo(dir.path() + QStringLiteral("/none.mp3"), video, film), failure(1124));
    EXPECT_EQ(addAudioToVideo(mixed, dir.path() + QStringLiteral("/none.mp4"), film), failure(1219));
}

TEST(MediaCommandsTest, ConvertsVideoToGif)
{
    testsupport::TempDir dir;
    const QString missing = dir.path() + QStringLiteral("/none.mp4");
    // A missing input has its own message that starts with the path, not the numbered form from
    // failure().
    EXPECT_EQ(convertVideoToGif(missing, dir.path() + QStringLiteral("/x.gif")),
              missing + QStringLiteral("文件不存在！"));

    const QString video = dir.path() + QStringLiteral("/v.mp4");
    ASSERT_TRUE(mediatest::makeVideo(video, 0.5));
    const QString gif = dir.path() + QStringLiteral("/动图.gif");
    const QString cwd = QDir::currentPath();
    // The palette is looked for in the working folder, so the test moves into its own folder,
    // where a leftover palette.png could come only from this call.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // A failed EXPECT goes on to the next line, whereas an ASSERT would return before the working
    // folder, shared by the whole process, is put back.
    EXPECT_EQ(convertVideoToGif(video, gif), QString());
    QDir::setCurrent(cwd);
    EXPECT_EQ(mediatest::streamEntry(gif, QStringLiteral("v"), QStringLiteral("codec_name")),
              QStringLiteral("gif"));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/palette.png")));
    const QString notVideo = dir.path() + QStringLiteral("/text.mp4");
    QFile(notVideo).open(QIODevice::WriteOnly);
    // The empty file exists, so it gets past the missing-file message and fails at a numbered step
    // instead.
    EXPECT_EQ(convertVideoToGif(notVideo, gif), failure(94));
}

TEST(MediaCommandsTest, ConvertsPcmToMp3AndReportsTheFirstFailure)
{
    testsupport::TempDir dir;
    const QString pcm = dir.path() + QStringLiteral("/语音 1.pcm");
    ASSERT_FALSE(mediatest::run(QStringLiteral("ffmpeg"),
                                {"-v", "error", "-f", "lavfi", "-i",
                                 "sine=frequency=300:sample_rate=16000:duration=1", "-f", "s16le",
                                 "-ac", "1", "-y", pcm})
                     .isNull());
    EXPECT_EQ(convertPcmToMp3({pcm}), QString());
    const QString mp3 = dir.path() + QStringLiteral("/语音 1.mp3");
    EXPECT_EQ(mediatest::streamEntry(mp3, QStringLiteral("a"), QStringLiteral("codec_name")),
              QStringLiteral("mp3"));
    // Raw PCM has no header, so the converter has to assume the layout written above, 16-bit mono
    // at 16 kHz. Reading it as 32 kHz would give 0.5 s.
    EXPECT_NEAR(mediatest::duration(mp3), 1.0, 0.1);

    // Removed so that finding it again proves that the second call made it, after failing on the
    // first file.
    QFile::remove(mp3);
    EXPECT_EQ(convertPcmToMp3({dir.path() + QStringLiteral("/none.pcm"), pcm}), failure(1115));
    EXPECT_TRUE(QFile::exists(mp3)) << "the later file is still converted";
}

TEST(MediaCommandsTest, PacksAFolderWith7z)
{
    testsupport::TempDir dir;
    const QString folder = dir.path() + QStringLiteral("/资料 'x'");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/子目录")));
    const QStringList names = {QStringLiteral("a.txt"), QStringLiteral("子目录/说明 b.txt")};
    for (const QString &name : names) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8().repeated(50));
    }
    const QString archive = dir.path() + QStringLiteral("/包.7z");
    // This helper returns a number, with 0 for success, not a string like many of the others.
    EXPECT_EQ(compressWith7z(folder, archive), 0u);
    // -slt prints one property per line, so "Path = " directly before a name shows that it is
    // stored relative to the folder, without the folder's own name.
    const QString listing = mediatest::run(QStringLiteral("7z"), {"l", "-slt", archive});
    for (const QString &name : names)
        EXPECT_TRUE(listing.contains(QStringLiteral("Path = ") + name)) << qPrintable(listing);
    // an archive below a file cannot be written
    EXPECT_NE(compressWith7z(folder, archive + QStringLiteral("/x.7z")), 0u);
}

} // namespace

namespace {

TEST(MediaCommandsTest, PacksFoldersAsZipOr7z)
{
    testsupport::TempDir dir;
    const QString folder = dir.path() + QStringLiteral("/材料 1");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("sub/表 b.txt")}) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8().repeated(20));
    }
    for (bool use7z : {false, true}) {
        const QString archive = dir.path() + (use7z ? QStringLiteral("/p.7z") : QStringLiteral("/p.zip"));
        {
            // 7z refuses to add to an existing file that is no archive, so the old one has to be
            // out of the way before packing. The block closes it first.
            QFile old(archive);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old archive");
        }
        ASSERT_NO_THROW(packFolder(folder, archive, use7z));
        const QString listing = mediatest::run(QStringLiteral("7z"), {"l", "-slt", archive});
        EXPECT_TRUE(listing.contains(QStringLiteral("Path = a.txt"))) << qPrintable(listing);
        EXPECT_TRUE(listing.contains(QStringLiteral("Path = sub/表 b.txt"))) << qPrintable(listing);
        // Each round unpacks into its own folder, out0 or out1, so the second cannot pass on files
        // left by the first.
        const QString out = dir.path() + QStringLiteral("/out") + QString::number(use7z);
        // 7z wants the output folder joined to -o in one argument.
        ASSERT_FALSE(mediatest::run(QStringLiteral("7z"), {"x", "-y", "-o" + out, archive}).isNull());
        QFile unpacked(out + QStringLiteral("/sub/表 b.txt"));
        ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
        EXPECT_EQ(unpacked.readAll(), QStringLiteral("sub/表 b.txt").toUtf8().repeated(20));

        // a missing folder still removes the old archive
        packFolder(dir.path() + QStringLiteral("/none"), archive, use7z);
        EXPECT_FALSE(QFile::exists(archive));
    }

    // A plain file stands where a folder would be needed, so neither writer can create an archive
    // below it.
    const QString blocker = dir.path() + QStringLiteral("/file");
    QFile(blocker).open(QIODevice::WriteOnly);
    try {
        packFolder(folder, blocker + QStringLiteral("/x.7z"), true);
        // Reached only if packFolder returns normally; without it, a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const KRVException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("zip file error!error code:")));
        // The prefix alone would also accept a 0, which means success for 7z.
        EXPECT_NE(e.message(), QStringLiteral("zip file error!error code:0"));
        // The exception's own code is -1; the number that 7z returned appears only in the message.
        EXPECT_EQ(e.code(), -1);
    }
    // the zip writer cannot open its file: no archive, no error
    EXPECT_NO_THROW(packFolder(folder, blocker + QStringLiteral("/x.zip"), false));
}

} // namespace
