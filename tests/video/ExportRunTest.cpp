// The export run end to end on a small scene: frames drawn offscreen into
// the video maker, credits joined, narration delayed and muxed, the film
// checked with ffprobe; pause, stop, cancel and every failure branch.
#include "AnimationTestSupport.h"
#include <AniActionKinds.h>
#include "MediaProbe.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <Animations.h>
#include <DocumentFrameSource.h>
#include <ExportVideoProcessDlg.h>
#include <FilmEncoder.h>
#include <MessageBoxes.h>
#include <SpeechFiles.h>
#include <SpeechService.h>
#include <TemplateVideo.h>
#include <VideoExportRun.h>

#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


namespace {

// Both sizes are even because the encoder refuses odd ones, as the run with width 321 near the end
// shows.
constexpr int kW = 320;
constexpr int kH = 240;

// Moves its nodes two units along x over its span.
class MoveProbe : public AniAction
{
public:
    MoveProbe() : AniAction(AniKindMove) {}
    bool applyFrame(uint32_t, float ratio, int, int) override
    {
        // The shift follows the ratio within the action's span: at ratio 0.5 the node stands one
        // unit along x, at 1 two units. Nodes are addressed by object id, so they must have been
        // registered with Animations.
        for (const AniNodePtr &n : m_vecRelationNode)
            Animations::instance()->composeTransform(aniObjectId(n.get()),
                                                     vgx::CMatrix4f::Translation({ratio * 2, 0, 0}));
        return true;
    }
    AniAction *clone() const override { return new MoveProbe(*this); }
};

// With "-v error" ffprobe prints no banner or stream info, so the trimmed output is just the
// values asked for. The file name goes last, after the options.
QString probe(const QString &file, const QStringList &arguments)
{
    return mediatest::run(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error")}
                                                         + arguments + QStringList{file})
        .trimmed();
}

// The csv writer with p=0 leaves out the section name, so a bare number remains. Output that is no
// number turns into 0 and fails the comparisons of the callers.
double streamSeconds(const QString &file, const QString &type)
{
    return probe(file, {QStringLiteral("-select_streams"), type, QStringLiteral("-show_entries"),
                        QStringLiteral("stream=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0")})
        .toDouble();
}

class ExportRunTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the steps below already work on its doc.
        DocumentTest::SetUp();
        // Nobody is there to answer a box, and one that waited would block the run.
        setMessageBoxesUnattended(true);
        setSpeechRootFolder(dir.file(QStringLiteral("ProcessTextSpeech")));
        setTemplateVideoFolder(dir.file(QStringLiteral("templatevideo")));
        vgx::InitRenderEngine();
        viewer = std::make_unique<vgx::CViewer>();
        viewer->SetBackgroundColor(vgx::CColor(20, 20, 40));
        viewer->GetCamera()->LookAt({3, -12, 6}, {1.5f, 0, 0.5f}, {0, 0, 1});
        viewer->GetCamera()->SetNearFar(1, 100);
        model = new vgx::CGroupNode;
        for (uint32_t i = 0; i < 3; ++i) {
            const float x = float(i) * 1.5f;
            auto node = makeMeshNode(i, {});
            auto *r = static_cast<vgx::CPrimitiveRenderable *>(node->GetRenderable(0));
            // The generated mesh is replaced by a unit box. The boxes start at x = 0, 1.5 and 3,
            // which leaves gaps of half a unit between them.
            r->SetVertexArray(boxPoints({x, 0, 0}, {x + 1, 1, 1}), true);
            // The 36 indices form 12 triangles, two for each of the six faces, over the eight
            // corner points.
            r->SetIndexArray({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3},
                             true);
            model->AddChild(node.get());
            nodes.push_back(node);
        }
        viewer->Scene()->GetRootNode()->AddChild(model.get());
        // MoveProbe reaches its nodes through the ids known to Animations, so they are registered
        // before the action is added and frames are drawn.
        Animations::instance()->registerNodes(nodes);
        doc->rebuildNodeMap(nodes);
        auto *move = new MoveProbe;
        // Two key frames give the action a span from 0 to 1000 ms, the same stretch the default
        // request records.
        move->setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
        move->setKeyFrame(KeyFrame(1000, Json::Value(Json::objectValue)));
        move->setRelatedNodes({nodes[0]});
        doc->addAction(move, false);
        doc->setViewHeight(600);
        // 700 and 600 are the time and the view height that must be back after a run. Both differ
        // from what recording sets, so a missing restore would be noticed.
        source = std::make_unique<DocumentFrameSource>(doc, viewer.get(), 700, 600);
    }
    void TearDown() override
    {
        // The document lets go of its actions and the scene of the model while the viewer still
        // exists; the base class is torn down last.
        doc->clear();
        viewer->Scene()->GetRootNode()->RemoveChild(model.get());
        setSpeechRootFolder(QString());
        setTemplateVideoFolder(QString());
        setMessageBoxesUnattended(false);
        DocumentTest::TearDown();
    }

    VideoExportRequest request(const QString &name = QStringLiteral("film.mp4")) const
    {
        VideoExportRequest r;
        // Start and end are whole seconds and both count, so 0 to 0 still records one second.
        // Narration is off unless a test turns it on, and the animation id becomes the name of the
        // narration track, 4711.mp3.
        r.startSecond = 0;
        r.endSecond = 0;
        r.targetPath = dir.file(name);
        r.width = kW;
        r.height = kH;
        r.narration = false;
        r.animationId = 4711;
        return r;
    }

    // Files of the output folder other than the caches.
    QStringList outputFiles() const
    {
        // Files in subfolders are not listed, which leaves out the speech and template caches. The
        // two names removed are inputs that tests put there themselves.
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("tone.mp3"));
        files.removeAll(QStringLiteral("head.gif"));
        return files;
    }

    // Members are destroyed in reverse order: the frame source goes before the viewer it points
    // to, and the folder goes last.
    testsupport::TempDir dir;
    std::unique_ptr<vgx::CViewer> viewer;
    vgx::CRefPtr<vgx::CGroupNode> model;
    AniNodeList nodes;
    std::unique_ptr<DocumentFrameSource> source;
};

} // namespace

TEST(VideoExportRunValues, ResolutionTextsFramesAndTimes)
{
    // A resolution is two numbers around one "*", optionally followed by a note in brackets.
    // Another separator, a third number, a missing width or a bracketed height is refused, and
    // then w and h are not checked.
    struct Case
    {
        const char *text;
        bool ok;
        int w, h;
    } cases[] = {{"1920*1080(1080P)", true, 1920, 1080}, {"1440*900", true, 1440, 900},
                 {"3840*2160(4K)", true, 3840, 2160}, {"1920x1080", false, 0, 0},
                 {"1920*1080*2", false, 0, 0},       {"*1080", false, 0, 0},
                 {"1280*(720)", false, 0, 0}};
    for (const Case &c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(VideoExportRun::parseResolutionText(QString::fromUtf8(c.text), w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w) << c.text;
            EXPECT_EQ(h, c.h) << c.text;
        }
    }
    // The end second counts in full: 0 to 0 is one second or 25 frames, 3 to 5 is three seconds or
    // 75.
    EXPECT_EQ(VideoExportRun::frameRange(0, 0), 25);
    EXPECT_EQ(VideoExportRun::frameRange(3, 5), 75);
    // At 25 frames per second a frame lasts 40 ms, so frame 25 from second 0 lies at 25 * 40 =
    // 1000 ms, and frame 75 from second 3 at 3000 + 75 * 40 = 6000 ms.
    EXPECT_EQ(VideoExportRun::frameTime(0, 25), 1000u);
    EXPECT_EQ(VideoExportRun::frameTime(3, 75), 6000u) << "the last frame is at E + 1 seconds";
    TTSSetting bad;
    bad.voice = QStringLiteral("../x");
    // The voice is used as a folder name below the speech root. One that would lead out of that
    // root gives an empty path.
    EXPECT_TRUE(VideoExportRun::narrationTrackPath(bad, 1).isEmpty());
    EXPECT_EQ(VideoExportRun::narrationTrackPath(TTSSetting(), 12),
              speechRootFolder() + QStringLiteral("/xiaoyan/12.mp3"));
}

TEST_F(ExportRunTest, FilmWithCreditsAndNarrationAndTheViewRestored)
{
    VideoTemplateInfo head;
    head.name = QStringLiteral("默认片头");
    head.size = QSize(kW, kH);
    head.gifBackground = dir.file(QStringLiteral("head.gif"));
    // Eleven frames at 12 per second last about 0.92 seconds, which is why the head clip is
    // expected to be longer than 0.9. A null result means that ffmpeg failed.
    ASSERT_FALSE(mediatest::run(QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=s=160x90:r=12"), QStringLiteral("-frames:v"),
                                 QStringLiteral("11"), head.gifBackground})
                     .isNull());
    const QString headClip = templateVideoPath(head);
    ASSERT_TRUE(makeTemplateVideo(headClip, head));
    VideoTemplateInfo tail = head;
    tail.name = QStringLiteral("默认片尾");
    tail.textTitle.clear();
    const QString tailClip = templateVideoPath(tail);
    ASSERT_TRUE(makeTemplateVideo(tailClip, tail));
    // The real lengths are measured from the files, because the request carries just the nominal
    // head length and the two may differ.
    const double headSeconds = mediatest::duration(headClip);
    const double tailSeconds = mediatest::duration(tailClip);
    ASSERT_GT(headSeconds, 0.9);

    const QString tone = dir.file(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(mediatest::makeTone(tone, 0.6));

    VideoExportRequest r = request();
    r.headClip = headClip;
    r.headMs = templateDurationMs(head);
    r.tailClip = tailClip;
    r.narration = true;
    // The axes are switched on so that both checks mean something: off while recording, on again
    // afterwards.
    viewer->Options().SetViewAxesEnabled(true);
    VideoExportRun run(source.get(), nullptr);
    // The collector fills a map from start times, in milliseconds of the animation, to sound
    // files. What it returns is an error text, as the failing collector further down shows.
    run.setNarrationCollector([&](GlobalUtils::NarrationMap &m) {
        m.insert(200, tone);
        return QString();
    });
    QString shown;
    run.setInform([&](const QString &text) { shown = text; });
    // Both variables start with values the checks reject, so the test also fails if the frame hook
    // is never called.
    bool axesWhileRecording = true;
    int heightWhileRecording = 0;
    run.setFrameHook([&](ExportVideoProcessDlg *, int) {
        axesWhileRecording = viewer->Options().IsViewAxesEnabled();
        heightWhileRecording = doc->viewHeight();
    });

    ASSERT_EQ(run.run(r), VideoExportRun::Done) << qPrintable(run.message());
    // frameRange gives the last frame's index, not a count: frames 0 to 25 are 26 pictures, with
    // the last one at 1000 ms.
    EXPECT_EQ(run.recordedFrames(), 26) << "S = E = 0 records 0 to 1000 ms";
    EXPECT_FALSE(axesWhileRecording);
    EXPECT_EQ(heightWhileRecording, kH);
    EXPECT_TRUE(viewer->Options().IsViewAxesEnabled());
    EXPECT_EQ(doc->viewHeight(), 600);
    EXPECT_EQ(doc->currentTime(), 700u);
    EXPECT_EQ(run.resultPath(), r.targetPath);
    EXPECT_EQ(shown, QStringLiteral("视频录制成功,路径为'%1'").arg(r.targetPath));
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("film.mp4")}) << "no working file is left";

    const QString film = r.targetPath;
    EXPECT_EQ(mediatest::streamTypes(film), (QStringList{QStringLiteral("video"), QStringLiteral("audio")}));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("codec_name")), QStringLiteral("aac"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("width")), QString::number(kW));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("height")), QString::number(kH));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    // The 26 frames add 1.04 seconds to the two clips. The tolerance of 0.04 is the length of one
    // frame.
    const double total = headSeconds + 26 / 25.0 + tailSeconds;
    EXPECT_NEAR(streamSeconds(film, QStringLiteral("v")), total, 0.04);
    EXPECT_NEAR(mediatest::duration(film), total, 0.04);
    // The narration ends early; the film's sound runs to its end.
    EXPECT_NEAR(streamSeconds(film, QStringLiteral("a")), total, 0.1);

    // The speech starts 200 ms into the animation, after the head.
    const QString track = VideoExportRun::narrationTrackPath(TTSSetting(), 4711);
    // With a head of 0.92 seconds the track lasts about 0.92 + 0.2 + 0.6 = 1.72. The tone is
    // measured too, because an MP3 may come out a little longer than the 0.6 seconds asked for.
    EXPECT_NEAR(mediatest::duration(track), headSeconds + 0.2 + mediatest::duration(tone), 0.05)
        << "the mix delays by the head clip's real length, not the nominal one";

    // Half a second after the head lies inside the 1.04 seconds of animation, so this picture
    // belongs to neither clip.
    const QImage middle = mediatest::frameAt(film, headSeconds + 0.5, dir.file(QStringLiteral("middle.png")));
    ASSERT_FALSE(middle.isNull());
    EXPECT_GT(mediatest::distinctColours(middle), 2) << "the animation is drawn, not one colour";
    QFile::copy(film, testsupport::artifactPath(QStringLiteral("video_export_run.mp4")));
}

TEST_F(ExportRunTest, StopKeepsTheFramesSoFarAndCancelLeavesNoFile)
{
    {
        VideoExportRun run(source.get(), nullptr);
        run.setInform([](const QString &) {});
        // The hook runs inside the recording loop. It pauses at once but leaves the stop to a
        // timer, so the stop arrives while the run is waiting; this works only if the run handles
        // events during a pause.
        run.setFrameHook([](ExportVideoProcessDlg *dlg, int i) {
            if (i == 3)
                dlg->pauseButton()->click();
            if (i == 3)
                QTimer::singleShot(120, dlg->stopButton(), &QPushButton::click);
        });
        VideoExportRequest r = request();
        // Up to second 2 there would be 76 frames, so a film of three shows that the stop took
        // effect.
        r.endSecond = 2;
        ASSERT_EQ(run.run(r), VideoExportRun::Done);
        EXPECT_EQ(run.recordedFrames(), 3) << "stop while paused ends the recording";
        EXPECT_EQ(mediatest::streamEntry(r.targetPath, QStringLiteral("v"), QStringLiteral("nb_frames")),
                  QStringLiteral("3"));
        EXPECT_EQ(mediatest::streamTypes(r.targetPath), QStringList{QStringLiteral("video")});
    }
    {
        VideoExportRun run(source.get(), nullptr);
        run.setFrameHook([](ExportVideoProcessDlg *dlg, int i) {
            // Both buttons are clicked within one hook call, so the run finds both flags set when
            // it next looks.
            if (i == 5) {
                dlg->stopButton()->click();
                dlg->cancelButton()->click();
            }
        });
        VideoExportRequest r = request(QStringLiteral("cancelled.mp4"));
        EXPECT_EQ(run.run(r), VideoExportRun::Cancelled) << "cancel wins over stop";
        // The count equals the hook's number at the moment of the click: five frames were recorded
        // when it was called with 5.
        EXPECT_EQ(run.recordedFrames(), 5);
        // film.mp4 comes from the first block. Neither the cancelled target nor a working file may
        // lie beside it.
        EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("film.mp4")});
        EXPECT_EQ(doc->currentTime(), 700u) << "the view is restored after cancel too";
    }
}

TEST_F(ExportRunTest, NarrationFilesAreMadeBesideTheRecording)
{
    struct Case
    {
        const char *name;
        bool narration;
        int cancelAt; // 0: never
        bool prefetchRuns;
        VideoExportRun::Outcome outcome;
    };
    // The cases cover a prefetch that ends by itself, one that must not start because narration is
    // off, and one that ends only when told to stop.
    const Case cases[] = {
        {"narration on", true, 0, true, VideoExportRun::Done},
        {"narration off", false, 0, false, VideoExportRun::Done},
        {"cancelled while the prefetch still works", true, 2, true, VideoExportRun::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("prefetch-%1.mp4").arg(int(&c - cases));
        // These flags are written on the prefetch's thread and read on this one, hence the
        // atomics.
        std::atomic<bool> started{false}, finished{false}, sawStop{false};
        std::atomic<bool> onGuiThread{false};
        const bool cancelled = c.cancelAt > 0;
        VideoExportRun run(source.get(), nullptr);
        run.setInform([](const QString &) {});
        run.setNarrationPrefetch([&](const std::atomic<bool> &stop) {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            started = true;
            // A cancelled run must stop this one, or the run never ends.
            while (cancelled && !stop)
                QThread::msleep(5);
            // Stop is read once more at the end: it must be set in the cancelled case and still be
            // unset in a run that went through.
            sawStop = bool(stop);
            finished = true;
        });
        bool startedDuringRecording = false;
        run.setFrameHook([&](ExportVideoProcessDlg *dlg, int i) {
            if (i == 1) {
                // Holds the recording at its first hook call until the prefetch has begun, for
                // 2000 waits of 5 ms or ten seconds at most. Otherwise a quick recording could be
                // over before the thread gets its turn.
                for (int waited = 0; !started && waited < 10000; waited += 5)
                    QThread::msleep(5);
                startedDuringRecording = started;
            }
            // The hook's numbers start at 1, so a cancelAt of 0 matches no call and means no
            // cancel.
            if (i == c.cancelAt)
                dlg->cancelButton()->click();
        });
        bool finishedBeforeCollect = false;
        int collected = 0;
        run.setNarrationCollector([&](GlobalUtils::NarrationMap &) {
            ++collected;
            // Reading the flag inside the collector fixes the order: the prefetch must be over
            // before collecting starts, not merely before run() returns.
            finishedBeforeCollect = finished;
            return QString();
        });
        VideoExportRequest r = request(name);
        r.narration = c.narration;
        EXPECT_EQ(run.run(r), c.outcome);
        EXPECT_EQ(bool(started), c.prefetchRuns);
        if (!c.prefetchRuns)
            continue;
        EXPECT_TRUE(startedDuringRecording) << "the files are made while the frames are drawn";
        EXPECT_FALSE(onGuiThread);
        // The prefetch holds references to locals of this loop, so it must not outlive run().
        // Cancelling has to stop it and wait for it as well.
        EXPECT_TRUE(finished) << "the run waits for the prefetch whichever way it ends";
        EXPECT_EQ(bool(sawStop), cancelled);
        // A cancelled run makes no sound track, so it must not ask the collector at all.
        EXPECT_EQ(collected, cancelled ? 0 : 1);
        if (!cancelled) {
            EXPECT_TRUE(finishedBeforeCollect) << "the collector reads what the prefetch made";
        }
    }
}

// The film's sound, packet for packet.
QString audioDigest(const QString &film)
{
    // The sound is copied without decoding and hashed, so equal digests mean the same encoded
    // bytes and not merely a similar sound.
    return mediatest::run(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), film,
                           QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                           QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")})
        .trimmed();
}

TEST_F(ExportRunTest, NarrationMixedAheadIsTakenOnlyWhereItFitsTheFilm)
{
    const QString tone = dir.file(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(mediatest::makeTone(tone, 0.6));
    QDir().mkpath(dir.file(QStringLiteral("tones")));
    const QString other = dir.file(QStringLiteral("tones/other.mp3"));
    // The other tone is half as long. Taking it by mistake would end the track near 0.2 + 0.3 =
    // 0.5 seconds instead of 0.8 and change the digest.
    ASSERT_TRUE(mediatest::makeTone(other, 0.3, 880));
    const QString voiceFolder = speechVoiceFolder(TTSSetting());
    const QString track = VideoExportRun::narrationTrackPath(TTSSetting(), 4711);
    struct Case
    {
        const char *name;
        bool aheadAsCollected; // else the ahead files are others
        int stopAt;            // 0: the whole range
        bool headClip;
    };
    // Sound made ahead can be used whole, in part or not at all. In each case the film must sound
    // exactly like one made without it.
    const Case cases[] = {
        {"the collector gives the files mixed ahead", true, 0, false},
        {"the collector gives other files", false, 0, false},
        {"stopped early: the film is shorter than the sound was made for", true, 10, false},
        {"a head clip: the mix waits for its length, the sound for the joined film", true, 0, true},
    };
    const QString headClip = dir.file(QStringLiteral("tones/head.mp4"));
    ASSERT_TRUE(mediatest::makeVideo(headClip, 0.8));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each film as the run makes it without the mix ahead, and with it.
        auto exportFilm = [&](bool ahead, const QString &name, QStringList *seenAtCollect) {
            VideoExportRun run(source.get(), nullptr);
            run.setInform([](const QString &) {});
            run.setFrameHook([&](ExportVideoProcessDlg *dlg, int i) {
                // A stopAt of 0 matches no call, since the hook's numbers start at 1. Stopping at
                // 10 leaves 10 / 25 = 0.4 seconds of film, less than the 0.8 seconds of narration.
                if (i == c.stopAt)
                    dlg->stopButton()->click();
            });
            run.setNarrationCollector([&](GlobalUtils::NarrationMap &m) {
                // The folder is listed at collecting time, when the files made ahead exist already
                // and have not yet been used or removed.
                if (seenAtCollect)
                    *seenAtCollect = QDir(voiceFolder).entryList(QDir::Files);
                m.insert(200, tone);
                return QString();
            });
            if (ahead) {
                run.setNarrationAhead([&](const std::atomic<bool> &) {
                    GlobalUtils::NarrationMap m;
                    // The start time is 200 either way, so in the second case the file alone tells
                    // the two maps apart.
                    m.insert(200, c.aheadAsCollected ? tone : other);
                    return m;
                });
            }
            VideoExportRequest r = request(name);
            r.narration = true;
            if (c.headClip) {
                r.headClip = headClip;
                r.headMs = 800;
            }
            EXPECT_EQ(run.run(r), VideoExportRun::Done) << qPrintable(run.message());
            return r.targetPath;
        };
        const QString plain = exportFilm(false, QStringLiteral("plain.mp4"), nullptr);
        // Both runs write their track to the same path, so its length is taken before the second
        // run replaces it.
        const double plainTrack = mediatest::duration(track);
        QStringList seen;
        const QString film = exportFilm(true, QStringLiteral("ahead.mp4"), &seen);
        EXPECT_EQ(seen.size(), c.headClip ? 2 : 3)
            << "beside the last run's sound: the mix ahead and, for a film without clips, its sound: "
            << qPrintable(seen.join(QLatin1Char(' ')));
        // Two failed ffmpeg calls would give equal empty digests, so the comparison below counts
        // only once this one is known to hold something.
        ASSERT_FALSE(audioDigest(plain).isEmpty());
        EXPECT_EQ(audioDigest(film), audioDigest(plain)) << "the same sound either way";
        EXPECT_NEAR(mediatest::duration(track), plainTrack, 0.001);
        // Sound and picture are compared in length for whole films. The stopped film is checked
        // against its plain twin alone.
        if (!c.stopAt) {
            EXPECT_NEAR(streamSeconds(film, QStringLiteral("a")), streamSeconds(film, QStringLiteral("v")), 0.1);
        }
        EXPECT_EQ(QDir(voiceFolder).entryList(QDir::Files),
                  (QStringList{QStringLiteral("4711.aac"), QStringLiteral("4711.mp3")}))
            << "nothing made ahead is left";
        // Both films are removed so that the next case finds the two target names free again.
        QFile::remove(plain);
        QFile::remove(film);
    }
}

TEST(ExportRunSpeechPrefetch, AsksTheServiceForEachTextUntilStopped)
{
    struct Recorder : SpeechService
    {
        QString speechFileForText(const QString &text, const TTSSetting &setting, QString &) override
        {
            // Text and voice are kept together, which shows that the setting travels with each
            // text. The empty path returned for the first text must not keep the second from being
            // asked for.
            asked << text + QLatin1Char('/') + setting.voice;
            return QString();
        }
        int speechFileDurationMs(const QString &) override { return -1; }
        QStringList asked;
    } speech;
    // The service is a global pointer to a local object here, so it has to be cleared before the
    // test returns.
    SpeechService::setInstance(&speech);
    TTSSetting setting;
    setting.voice = QStringLiteral("xiaofeng");
    const auto prefetch = VideoExportRun::speechPrefetch({QStringLiteral("一"), QStringLiteral("二")}, setting);
    std::atomic<bool> stop{false};
    prefetch(stop);
    EXPECT_EQ(speech.asked, (QStringList{QStringLiteral("一/xiaofeng"), QStringLiteral("二/xiaofeng")}));
    speech.asked.clear();
    // The same prefetch is called again with stop set beforehand: it must look at the flag before
    // the first text, not just between texts.
    stop = true;
    prefetch(stop);
    EXPECT_TRUE(speech.asked.isEmpty());
    SpeechService::setInstance(nullptr);
    stop = false;
    prefetch(stop); // no service: nothing to ask, no crash
}

TEST_F(ExportRunTest, FailedStepsAskAndTheAnswerDecides)
{
    // A head "clip" that is no video: joining fails.
    const QString broken = dir.file(QStringLiteral("broken-head.mp4"));
    {
        // The inner block closes the file, so its content is on disk before the run reads it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video");
    }
    // The same failure is met with both answers: No aborts the run, Yes goes on without the clips.
    for (bool goOn : {false, true}) {
        VideoExportRun run(source.get(), nullptr);
        QStringList asked;
        run.setConfirm([&](const QString &text) {
            asked << text;
            return goOn;
        });
        run.setInform([](const QString &) {});
        const QString tone = dir.file(QStringLiteral("tone.mp3"));
        ASSERT_TRUE(mediatest::makeTone(tone, 0.3));
        run.setNarrationCollector([&](GlobalUtils::NarrationMap &m) {
            m.insert(100, tone);
            return QString();
        });
        VideoExportRequest r = request(goOn ? QStringLiteral("on.mp4") : QStringLiteral("off.mp4"));
        r.headClip = broken;
        // The request claims a head of 3666 ms although the clip cannot be joined. If this length
        // were still used, the track would last about 4 seconds instead of 0.4.
        r.headMs = 3666;
        r.narration = true;
        const VideoExportRun::Outcome outcome = run.run(r);
        // Exactly one question is expected: the narration works in both passes, so joining is the
        // single step that fails.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("添加片头片尾失败，是否继续？\n"))) << qPrintable(asked[0]);
        if (!goOn) {
            EXPECT_EQ(outcome, VideoExportRun::Aborted);
            EXPECT_FALSE(QFileInfo::exists(r.targetPath));
            // After No the recorded film is kept under its working name. The broken head is taken
            // off the list, so one file must remain; it is then deleted to leave the folder as it
            // was for the second pass.
            QStringList working = outputFiles();
            working.removeAll(QStringLiteral("broken-head.mp4"));
            EXPECT_EQ(working.size(), 1) << "the working film stays on disk";
            for (const QString &f : working)
                QFile::remove(dir.file(f));
        } else {
            EXPECT_EQ(outcome, VideoExportRun::Done);
            // Without the head the film is the recording alone, 26 / 25 = 1.04 seconds.
            EXPECT_NEAR(mediatest::duration(r.targetPath), 1.04, 0.04);
            const QString track = VideoExportRun::narrationTrackPath(TTSSetting(), 4711);
            EXPECT_NEAR(mediatest::duration(track), 0.1 + mediatest::duration(tone), 0.05)
                << "no head, so no head delay";
        }
    }

    // The narration cannot be made: asked, No ends the run.
    VideoExportRun run(source.get(), nullptr);
    QStringList asked;
    run.setConfirm([&](const QString &text) {
        asked << text;
        return false;
    });
    // The text returned by the collector is the reason of the failure, and the question must quote
    // it between its own two lines.
    run.setNarrationCollector([](GlobalUtils::NarrationMap &) { return QStringLiteral("引擎不可用"); });
    VideoExportRequest r = request(QStringLiteral("speechless.mp4"));
    r.narration = true;
    EXPECT_EQ(run.run(r), VideoExportRun::Aborted);
    EXPECT_EQ(asked, QStringList{QStringLiteral("生成音频失败：\n引擎不可用\n是否继续导出视频？")});
}

TEST_F(ExportRunTest, SilentAnimationLockedTargetAndAMakerThatCannotBegin)
{
    // No spoken subtitle: no audio step even with narration on.
    const QString target = dir.file(QStringLiteral("open-in-player.mp4"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old film");
    }
    // A flock belongs to the open file description, so a run that opens the target itself meets
    // the lock even though it is in the same process. The lock goes when the descriptor is closed.
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    VideoExportRun run(source.get(), nullptr);
    QString shown;
    run.setInform([&](const QString &text) { shown = text; });
    // Success without an entry in the map means that there is nothing to speak, so the film must
    // come out with a video stream alone.
    run.setNarrationCollector([](GlobalUtils::NarrationMap &) { return QString(); });
    VideoExportRequest r = request(QStringLiteral("open-in-player.mp4"));
    r.narration = true;
    ASSERT_EQ(run.run(r), VideoExportRun::Done);
    ::close(fd);
    EXPECT_NE(run.resultPath(), target);
    EXPECT_EQ(shown, QStringLiteral("视频录制成功,目标文件已打开,新路径为'%1'").arg(run.resultPath()));
    EXPECT_EQ(mediatest::streamTypes(run.resultPath()), QStringList{QStringLiteral("video")});
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Such a lock is advisory and would not by itself prevent writing, so the old content is read
    // back to prove that the run left it alone.
    EXPECT_EQ(old.readAll(), QByteArray("old film"));

    // Odd sizes cannot be encoded: the run ends before any frame.
    VideoExportRun odd(source.get(), nullptr);
    VideoExportRequest bad = request(QStringLiteral("odd.mp4"));
    bad.width = 321;
    // The folder already holds the films made above, so the check is that the failed run adds
    // nothing to this list.
    const QStringList before = outputFiles();
    EXPECT_EQ(odd.run(bad), VideoExportRun::Failed);
    EXPECT_EQ(odd.recordedFrames(), 0);
    EXPECT_EQ(outputFiles(), before);
}

namespace {

// The video maker that loses a frame or its end when told to.
class LosingMaker : public FilmMaker
{
public:
    LosingMaker(int failAppendAt, bool failEnd) : m_failAppendAt(failAppendAt), m_failEnd(failEnd) {}
    bool begin(const QString &path, int width, int height, int fps) override
    {
        return m_real->begin(path, width, height, fps);
    }
    bool append(const unsigned char *rgb, int bytesPerLine) override
    {
        // The frame does reach the real encoder and only the answer is turned into a failure.
        // Counting starts at 1, so 3 fails the third frame and -1 none; a frame the encoder itself
        // refuses is not counted.
        return m_real->append(rgb, bytesPerLine) && ++m_frames != m_failAppendAt;
    }
    // The real encoder is ended first, so its file is finished even when a failure is reported.
    bool end() override { return m_real->end() && !m_failEnd; }

private:
    std::unique_ptr<FilmMaker> m_real = FilmEncoder::videoMaker();
    int m_failAppendAt;
    bool m_failEnd;
    int m_frames = 0;
};

} // namespace

TEST_F(ExportRunTest, AFrameOrEndTheMakerLosesFailsTheRunAndLeavesTheTarget)
{
    const QString target = dir.file(QStringLiteral("lost.mp4"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old film");
    }
    struct Case
    {
        int failAppendAt;
        bool failEnd;
    };
    // The first case loses the third frame, the second takes every frame and fails at the end.
    // Both must finish with the same result and message.
    for (const Case &c : {Case{3, false}, Case{-1, true}}) {
        VideoExportRun run(source.get(), nullptr);
        run.setMakerFactory([c] { return std::make_unique<LosingMaker>(c.failAppendAt, c.failEnd); });
        bool informed = false;
        run.setInform([&](const QString &) { informed = true; });
        // The list already contains the old target, so equal lists mean that it still exists and
        // nothing was added.
        const QStringList before = outputFiles();
        EXPECT_EQ(run.run(request(QStringLiteral("lost.mp4"))), VideoExportRun::Failed) << c.failAppendAt;
        EXPECT_EQ(run.message(), QStringLiteral("录制出错!"));
        EXPECT_FALSE(informed) << "no success reported";
        EXPECT_EQ(outputFiles(), before) << "no working file is left";
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // The old film must survive both failures, which rules out recording straight into the
        // target: the encoder had already been given frames by then.
        EXPECT_EQ(old.readAll(), QByteArray("old film"));
    }
}
