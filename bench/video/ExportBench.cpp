// The video export of a 60 s animation of the sample building with 200
// actions at 1920x1080, 25 fps, against its floor: drawing the same 1,501
// frames offscreen plus the ffmpeg program encoding those frames with the
// settings of the final film. The same export with narration on, in rounds
// that take turns with the floor (median of the rounds): its 20 spoken
// subtitles synthesised from a cold cache, mixed and added to the film.
// Then 20 narrated subtitles of 30 characters from a cold cache while the
// GUI thread keeps turning: the longest wait of its event loop, split into
// the time it waited for a processor (machine load), ran, and was blocked.
// Wall and processor times (this process and the ffmpeg programs it ran)
// are printed side by side, since the machine may be shared.
// Before timing anything it checks that the film shows its subtitles
// (exit code 4 when it does not) and prints where the first one is drawn.
// Usage: bench_video_export [seconds [width height [rounds]]]
//        bench_video_export narration (no export)
#include <BenchTiming.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <Animations.h>
#include <DocumentFrameSource.h>
#include <ExportVideoProcessDlg.h>
#include <IFlySpeechSynthesizer.h>
#include <MessageBoxes.h>
#include <SpeechFiles.h>
#include <GroupNodeAni.h>
#include <TextEntity.h>
#include <VeloTrandLoader.h>
#include <VideoExportRun.h>

#include <vgx/CCamera.h>
#include <vgx/CGroupNode.h>
#include <vgx/CImage.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sched.h>
#include <time.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class MoveAction : public AniAction
{
public:
    MoveAction() : AniAction(AniKindMove) {}
    bool applyFrame(uint32_t, float ratio, int, int) override
    {
        for (const AniNodePtr &n : m_vecRelationNode)
            Animations::instance()->composeTransform(aniObjectId(n.get()),
                                                     vgx::CMatrix4f::Translation({0, 0, ratio * 3000}));
        return true;
    }
    AniAction *clone() const override { return new MoveAction(*this); }
};

class ColourAction : public AniAction
{
public:
    ColourAction() : AniAction(AniKindColor) {}
    bool applyFrame(uint32_t, float ratio, int, int) override
    {
        for (const AniNodePtr &n : m_vecRelationNode) {
            NodeMaterial &m = Animations::instance()->nodeMaterial(n.get());
            m.hasColor = true;
            m.color = vgx::CColor(uint8_t(255 * ratio), 60, 40, 255);
        }
        return true;
    }
    AniAction *clone() const override { return new ColourAction(*this); }
};

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// Processor seconds of this process and of its finished children.
double cpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Wall and processor time of a phase.
// Busy seconds of the processors this process may run on, whoever ran.
double pinnedBusySeconds(int *count = nullptr)
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    sched_getaffinity(0, sizeof mine, &mine);
    double busy = 0;
    int n = 0;
    if (FILE *f = std::fopen("/proc/stat", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            int cpu = -1;
            unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
            if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                            &iowait, &irq, &softirq, &steal)
                    != 9
                || cpu < 0 || !CPU_ISSET(cpu, &mine))
                continue;
            busy += double(user + nice + system + irq + softirq + steal) / double(sysconf(_SC_CLK_TCK));
            ++n;
        }
        std::fclose(f);
    }
    if (count)
        *count = n;
    return busy;
}

struct Phase
{
    QElapsedTimer wall;
    double cpuStart = cpuSeconds();
    double busyStart = pinnedBusySeconds();
    Phase() { wall.start(); }
    double wallSeconds() const { return seconds(wall); }
    double cpu() const { return cpuSeconds() - cpuStart; }
    // The share of this process's processors that other programs had.
    double others() const
    {
        int n = 0;
        const double busy = pinnedBusySeconds(&n) - busyStart;
        return n ? std::max(0.0, busy - cpu()) / (wallSeconds() * n) : 0;
    }
};

// This thread's time on a processor and waiting for one, in ns.
struct SchedStat
{
    long long running = 0;
    long long waiting = 0;
    static SchedStat now()
    {
        SchedStat s;
        if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(f, "%lld %lld", &s.running, &s.waiting) != 2)
                s = SchedStat();
            std::fclose(f);
        }
        return s;
    }
};

// Wall and processor seconds a finished phase took.
struct Spent
{
    double wall = 0;
    double cpu = 0;
    double others = 0; // share of the processors other programs had
};

// Draws every frame of the range; the images are dropped at once.
// Whether a film shows the subtitle: its frame in the middle of the
// subtitle's span differs inside the subtitle's box from the same frame
// without it. *box is that box, in pixels of the frame.
bool subtitleDrawn(DocumentFrameSource &source, AniActionSubtitle *subtitle, int w, int h, QRect *box)
{
    source.beginRecording(w, h);
    source.showFrameAt((subtitle->startTime() + subtitle->endTime()) / 2);
    bool drawn = false;
    TextEntity *text = subtitle->textEntity();
    if (text && text->GetViewer() && text->GetVisible(4)) {
        *box = text->Bounds(QSize(w, h)).toAlignedRect() & QRect(0, 0, w, h);
        vgx::CRefPtr<vgx::CImage> shown(source.renderFrame(w, h));
        text->SetVisible(4, false);
        vgx::CRefPtr<vgx::CImage> hidden(source.renderFrame(w, h));
        text->SetVisible(4, true);
        drawn = !box->isEmpty() && shown && hidden &&
                shown->ToQImage().copy(*box) != hidden->ToQImage().copy(*box);
    }
    source.endRecording();
    return drawn;
}

Spent renderOnly(DocumentFrameSource &source, int frames, int w, int h)
{
    Phase t;
    source.beginRecording(w, h);
    for (int i = 0; i <= frames; ++i) {
        source.showFrameAt(VideoExportRun::frameTime(0, i));
        vgx::CRefPtr<vgx::CImage> image(source.renderFrame(w, h));
    }
    source.endRecording();
    return {t.wallSeconds(), t.cpu(), t.others()};
}

// The ffmpeg program run to its end; its wall and processor time.
Phase runFfmpeg(const QStringList &arguments)
{
    Phase t;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error")} + arguments);
    ffmpeg.waitForFinished(-1);
    return t;
}

// The ffmpeg program encoding the frames of the film with the film's own
// settings: decoding and encoding it, less decoding it alone. (A cycle of
// a few drawn frames would be no fair floor: frames that jump cost the
// encoder several times what the smooth film does, and the 1,501 drawn
// frames do not fit in memory.)
Spent encodeOnly(const QString &film, const QString &out)
{
    const Phase both = runFfmpeg({QStringLiteral("-i"), film, QStringLiteral("-qscale"), QStringLiteral("0"),
                                  QStringLiteral("-r"), QStringLiteral("25"), QStringLiteral("-y"), out});
    const double bothWall = both.wallSeconds(), bothCpu = both.cpu(), bothOthers = both.others();
    const Phase decode = runFfmpeg({QStringLiteral("-i"), film, QStringLiteral("-f"), QStringLiteral("null"),
                                    QStringLiteral("-")});
    return {bothWall - decode.wallSeconds(), bothCpu - decode.cpu(), bothOthers};
}

// One export run to its end: wall and processor time, when the last
// frame was drawn and, with narration, when its speech files were ready
// (seconds from the start).
struct ExportTimes
{
    bool done = false;
    double wall = 0;
    double cpu = 0;
    double lastFrame = 0;
    double speechReady = 0;
    double monotonicStart = 0; // CLOCK_MONOTONIC, to find the run in a profile
    double others = 0;         // share of the processors other programs had
};
ExportTimes timedExport(DocumentFrameSource &source, const VideoExportRequest &request, AniActionManager *narration,
                        qint64 *longestStep, int *longestAt)
{
    VideoExportRun run(&source, nullptr);
    run.setInform([](const QString &) {});
    ExportTimes times;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    times.monotonicStart = double(now.tv_sec) + now.tv_nsec / 1e9;
    Phase phase;
    if (narration) {
        run.setDocumentNarration(narration, speechVoiceFolder(request.speech));
        // The program's own prefetch, timed.
        auto prefetch = VideoExportRun::speechPrefetch(narration->spokenSubtitleTexts(),
                                                       narration->textToSpeechSettings());
        run.setNarrationPrefetch([prefetch, &phase, &times](const std::atomic<bool> &stop) {
            prefetch(stop);
            times.speechReady = phase.wallSeconds();
        });
    }
    QElapsedTimer stepClock;
    stepClock.start();
    run.setFrameHook([&](ExportVideoProcessDlg *, int frame) {
        times.lastFrame = phase.wallSeconds();
        if (longestStep && stepClock.elapsed() > *longestStep) {
            *longestStep = stepClock.elapsed();
            *longestAt = frame;
        }
        stepClock.restart();
    });
    times.done = run.run(request) == VideoExportRun::Done;
    times.wall = phase.wallSeconds();
    times.cpu = phase.cpu();
    times.others = phase.others();
    return times;
}

// A narrated export and its floor, measured one after the other.
struct Round
{
    ExportTimes narrated;
    Spent render;
    Spent encode;
    double floor() const { return render.wall + encode.wall; }
};

void narrationBench(const QString &folder)
{
    setSpeechRootFolder(folder + QStringLiteral("/speech"));
    IFlySpeechSynthesizer speech;
    int finished = 0;
    QObject::connect(&speech, &IFlySpeechSynthesizer::sigSynthesizerFinish, [&](TextToSpeechTask *) { ++finished; });
    const QString base = QStringLiteral("第%1条字幕：主体结构施工完成后开始安装幕墙与机电设备");
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < 20; ++i) {
        const QString text = base.arg(i, 2, 10, QLatin1Char('0')).left(30);
        speech.requestSpeechFile(i + 1, text, TTSSetting());
    }
    // The user keeps working: a 10 ms timer stands for the event loop. A
    // thread that only sleeps 10 ms at a time tells the machine's own
    // stalls (a shared, throttled machine stops every thread at once) from
    // waits of the GUI thread alone.
    using Clock = std::chrono::steady_clock;
    struct Gap
    {
        Clock::time_point from, to;
        qint64 ms() const { return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count(); }
    };
    std::mutex sleeperMutex;
    std::vector<Gap> sleeperGaps;
    std::atomic<bool> stop{false};
    // Both on one processor: a stall of that processor stops both.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    sched_setaffinity(0, sizeof one, &one);
    std::thread sleeper([&] {
        sched_setaffinity(0, sizeof one, &one);
        Clock::time_point last = Clock::now();
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const Clock::time_point now = Clock::now();
            if (now - last > std::chrono::milliseconds(30)) {
                std::lock_guard<std::mutex> lock(sleeperMutex);
                sleeperGaps.push_back({last, now});
            }
            last = now;
        }
    });
    std::vector<Gap> guiGaps;
    Gap longest{Clock::now(), Clock::now()};
    SchedStat atLongest;
    SchedStat before = SchedStat::now();
    Clock::time_point last = Clock::now();
    QTimer tick;
    tick.setInterval(10);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const SchedStat after = SchedStat::now();
        const Gap g{last, Clock::now()};
        if (g.ms() > 50)
            guiGaps.push_back(g);
        if (g.ms() > longest.ms()) {
            longest = g;
            atLongest.running = after.running - before.running;
            atLongest.waiting = after.waiting - before.waiting;
        }
        before = after;
        last = g.to;
    });
    tick.start();
    while (finished < 20)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stop = true;
    sleeper.join();
    sched_setaffinity(0, sizeof all, &all);
    // A GUI-thread wait is its own when the sleeper was not stopped for
    // most of it as well.
    qint64 ownLongest = 0;
    int own = 0;
    qint64 sleeperLongest = 0;
    for (const Gap &s : sleeperGaps)
        sleeperLongest = std::max(sleeperLongest, s.ms());
    for (const Gap &g : guiGaps) {
        qint64 shared = 0;
        for (const Gap &s : sleeperGaps) {
            const Gap overlap{std::max(g.from, s.from), std::min(g.to, s.to)};
            if (overlap.to > overlap.from)
                shared += overlap.ms();
        }
        if (g.ms() - shared > 50) {
            ++own;
            ownLongest = std::max(ownLongest, g.ms() - shared);
        }
    }
    const long long waitMs = atLongest.waiting / 1000000, runMs = atLongest.running / 1000000;
    std::printf("narration: 20 subtitles in %.2f s, longest GUI-thread wait %lld ms: 10 ms timer + %lld ms waiting "
                "for a processor + %lld ms running + %lld ms stopped otherwise\n",
                seconds(total), static_cast<long long>(longest.ms()), waitMs, runMs,
                std::max(0LL, static_cast<long long>(longest.ms()) - 10 - waitMs - runMs));
    std::printf("narration: a thread that only sleeps was stopped up to %lld ms; GUI-thread waits over 50 ms not "
                "shared with it: %d, longest %lld ms (target: none, <= 50 ms: %s)\n",
                static_cast<long long>(sleeperLongest), own, static_cast<long long>(ownLongest),
                benchtiming::verdict(own == 0));
    setSpeechRootFolder(QString());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setMessageBoxesUnattended(true);
    QTemporaryDir work;
    // Narration alone still runs beside the loaded building and its first
    // drawn frame: a small process would start its ffmpeg programs cheaply.
    const bool narrationOnly = argc > 1 && std::strcmp(argv[1], "narration") == 0;
    const int filmSeconds = argc > 1 && !narrationOnly ? std::max(1, atoi(argv[1])) : 60;
    const int w = argc > 3 ? atoi(argv[2]) : 1920;
    const int h = argc > 3 ? atoi(argv[3]) : 1080;
    const int roundCount = argc > 4 ? std::max(1, atoi(argv[4])) : 3;

    const QString package = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Template/NodeModel/100001");
    vgx::CRefPtr<GroupNodeAni> root(loadVeloTrandScene(QDir(package).absolutePath().toStdString()));
    if (!root) {
        std::fprintf(stderr, "no sample building at %s\n", qPrintable(package));
        return 1;
    }
    vgx::InitRenderEngine();
    vgx::CViewer viewer;
    viewer.SetBackgroundColor(vgx::CColor(30, 40, 60));
    vgx::CRefPtr<vgx::CGroupNode> target(new vgx::CGroupNode);
    viewer.Scene()->GetRootNode()->AddChild(target.get());
    AniActionManager *doc = AniActionManager::instance();
    doc->setModel(root.get(), target.get());
    viewer.ZoomAll();
    viewer.EnableMultiRenderPackage(false);
    // The overlays (subtitles) go on the compositor's viewer, as in the
    // workspace.
    Animations::instance()->setViewer(&viewer);

    std::vector<AniNodePtr> nodes;
    for (const auto &entry : doc->nodeMap())
        nodes.push_back(entry.second);
    const uint32_t spanMs = uint32_t(filmSeconds) * 1000;
    for (int a = 0; a < 200; ++a) {
        AniAction *action = a % 2 ? static_cast<AniAction *>(new ColourAction) : new MoveAction;
        const uint32_t start = uint32_t(a) * spanMs / 200;
        action->setKeyFrame(KeyFrame(start, Json::Value(Json::objectValue)));
        action->setKeyFrame(KeyFrame(std::min(spanMs, start + 3000), Json::Value(Json::objectValue)));
        AniNodeList related;
        for (size_t k = size_t(a) * 10; k < nodes.size() && k < size_t(a) * 10 + 10; ++k)
            related.push_back(nodes[k]);
        action->setRelatedNodes(related);
        doc->addAction(action, false);
    }
    // 20 spoken subtitles of 30 characters spread over the film; both
    // exports draw them, only the second speaks them.
    const QString line = QStringLiteral("第%1条字幕：主体结构施工完成后开始安装幕墙与机电设备，随后进行室内装修");
    AniActionSubtitle *firstSubtitle = nullptr;
    for (int i = 0; i < 20; ++i) {
        const uint32_t start = uint32_t(i) * spanMs / 20;
        auto *subtitle = new AniActionSubtitle(start, std::min(spanMs, start + spanMs / 20));
        subtitle->setContent(line.arg(i, 2, 10, QLatin1Char('0')).left(30));
        subtitle->setSpeech(true, false);
        doc->addAction(subtitle, false);
        if (!firstSubtitle) firstSubtitle = subtitle;
    }
    std::printf("size: sample building, %zu elements, 200 actions and 20 spoken subtitles, %d s at %dx%d, 25 fps\n",
                nodes.size(), filmSeconds, w, h);

    DocumentFrameSource source(doc, &viewer, 0, h);
    // As the workspace's export: the overlays laid out for the film's height.
    source.setOverlayRefresh([doc] { doc->refreshOverlays(); });
    QRect box;
    if (!subtitleDrawn(source, firstSubtitle, w, h, &box)) {
        std::fprintf(stderr, "the film shows no subtitle\n");
        return 4;
    }
    std::printf("subtitle drawn: box %d..%d of %d pixels across, %d..%d up from the bottom\n", box.left(),
                box.right(), w, h - 1 - box.bottom(), h - 1 - box.top());
    if (narrationOnly) {
        renderOnly(source, 0, w, h);
        doc->clear();
        narrationBench(work.path());
        return 0;
    }
    const int N = VideoExportRun::frameRange(0, filmSeconds - 1);

    VideoExportRequest request;
    request.startSecond = 0;
    request.endSecond = filmSeconds - 1;
    request.targetPath = work.filePath(QStringLiteral("film.mp4"));
    request.width = w;
    request.height = h;
    request.narration = false;
    qint64 longestStep = 0;
    int longestAt = 0;
    const ExportTimes plain = timedExport(source, request, nullptr, &longestStep, &longestAt);
    if (!plain.done) {
        std::fprintf(stderr, "export failed\n");
        return 1;
    }
    std::printf("export %.1f s: last frame drawn at %.1f s, then %.1f s to the finished film; other programs had %.0f "
                "%% of the processors; started at %.3f s of the monotonic clock\n",
                plain.wall, plain.lastFrame, plain.wall - plain.lastFrame, 100 * plain.others, plain.monotonicStart);
    std::fflush(stdout);

    // Narration on, from a cold speech cache each time, as the program
    // collects it. The narrated export and its floor take turns, each
    // round in the other order, so that a change of the machine's load
    // falls on both sides alike; the ratio is the median of the rounds'.
    IFlySpeechSynthesizer::instance();
    VideoExportRequest narrated = request;
    narrated.narration = true;
    narrated.targetPath = work.filePath(QStringLiteral("narrated.mp4"));
    narrated.speech = doc->textToSpeechSettings();
    std::vector<Round> rounds;
    for (int r = 0; r < roundCount; ++r) {
        Round round;
        auto floorPart = [&] {
            round.render = renderOnly(source, N, w, h);
            round.encode = encodeOnly(request.targetPath, work.filePath(QStringLiteral("floor.mp4")));
        };
        auto narratedPart = [&] {
            setSpeechRootFolder(work.filePath(QStringLiteral("export-speech-%1").arg(r)));
            round.narrated = timedExport(source, narrated, doc, nullptr, nullptr);
            setSpeechRootFolder(QString());
        };
        if (r % 2) {
            floorPart();
            narratedPart();
        } else {
            narratedPart();
            floorPart();
        }
        if (!round.narrated.done) {
            std::fprintf(stderr, "export with narration failed\n");
            return 1;
        }
        const ExportTimes &x = round.narrated;
        std::printf("round %d (%s first): narrated export %.1f s (speech files ready at %.1f s, last frame at "
                    "%.1f s, then %.1f s to the film with sound); floor %.1f s (render %.1f s + ffmpeg encode "
                    "%.1f s); ratio %.2f (goal <= 1.00: %s); other programs had %.0f %% of the processors during the export, %.0f %% / %.0f %% "
                    "during the render / encode; started at %.3f s of the monotonic clock\n",
                    r + 1, r % 2 ? "floor" : "export", x.wall, x.speechReady, x.lastFrame, x.wall - x.lastFrame,
                    round.floor(), round.render.wall, round.encode.wall, x.wall / round.floor(),
                    benchtiming::verdict(x.wall / round.floor() <= 1.0), 100 * x.others, 100 * round.render.others,
                    100 * round.encode.others, x.monotonicStart);
        std::fflush(stdout);
        rounds.push_back(round);
    }
    auto median = [&](auto value) {
        std::vector<double> v;
        for (const Round &r : rounds)
            v.push_back(value(r));
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double floor = median([](const Round &r) { return r.floor(); });
    const double renderSeconds = median([](const Round &r) { return r.render.wall; });
    const double encodeSeconds = median([](const Round &r) { return r.encode.wall; });
    const double renderCpu = median([](const Round &r) { return r.render.cpu; });
    const double encodeCpu = median([](const Round &r) { return r.encode.cpu; });
    const double narratedSeconds = median([](const Round &r) { return r.narrated.wall; });
    const double narratedCpu = median([](const Round &r) { return r.narrated.cpu; });
    const double narratedRatio = median([](const Round &r) { return r.narrated.wall / r.floor(); });
    // The export draws and encodes at once: the overlapped floor is the
    // longer of the two.
    const double overlappedRatio =
        median([](const Round &r) { return r.narrated.wall / std::max(r.render.wall, r.encode.wall); });
    std::printf("floor: median of %d rounds\n", roundCount);
    using benchtiming::verdict;
    std::printf("export %.1f s; floor %.1f s (render %.1f s + ffmpeg encode %.1f s); ratio %.2f (goal <= 1.30: %s)\n",
                plain.wall, floor, renderSeconds, encodeSeconds, plain.wall / floor, verdict(plain.wall / floor <= 1.3));
    std::printf("processor time: export %.1f s; floor %.1f s (render %.1f s + ffmpeg encode %.1f s); ratio %.2f "
                "(no goal: for reading beside the wall times)\n",
                plain.cpu, renderCpu + encodeCpu, renderCpu, encodeCpu, plain.cpu / (renderCpu + encodeCpu));
    std::printf("film of %d s exported in %.1f s (aim: under %d s: %s); longest gap between progress steps %lld ms "
                "before frame %d (goal <= 1000 ms: %s)\n",
                filmSeconds, plain.wall, filmSeconds, verdict(plain.wall < filmSeconds), static_cast<long long>(longestStep), longestAt,
                verdict(longestStep <= 1000));
    std::printf("with narration: export %.1f s (narration adds %.1f s), processor %.1f s; ratio %.2f to the floor "
                "drawing + encoding (goal <= 1.00: %s), %.2f to the longer of the two (overlapped, no goal); aim under "
                "%d s: %s\n",
                narratedSeconds, narratedSeconds - plain.wall, narratedCpu, narratedRatio, verdict(narratedRatio <= 1.0),
                overlappedRatio, filmSeconds, verdict(narratedSeconds < filmSeconds));
    std::fflush(stdout);
    doc->clear();
    narrationBench(work.path());
    return 0;
}
