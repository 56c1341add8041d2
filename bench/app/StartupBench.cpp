// Starts each program several times until its window is shown and until it
// first painted, and reports the median wall times of Quillon, of a minimal
// Qt widgets program and of one that also makes a GL context, and the
// ratios. Judged against the GL program, goal 2x each: Quillon's window
// shown (its event loop running), its first paint, and its window shown
// without the last project's own open, which Quillon's start-up order puts
// before the event loop. With them, where Quillon's time goes: each start-up
// step it reports, its share, and whether a user needs it before the window
// and why. Then first starts after each program's files (binary and every
// library it maps) were dropped from the page cache, alternating. Quillon
// signs in unattended with no upgrade service.
#include "BenchTiming.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Files a running process maps (its binary, libraries, fonts, ...).
void mappedFiles(qint64 pid, QSet<QString> *into)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int slash = line.indexOf(" /");
            if (slash > 0)
                into->insert(QString::fromLocal8Bit(line.mid(slash + 1).trimmed()));
        }
    }
}

// The binary and the libraries the dynamic linker gives it.
void linkedFiles(const QString &program, QSet<QString> *into)
{
    into->insert(program);
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    ldd.waitForFinished(30000);
    for (const QByteArray &line : ldd.readAllStandardOutput().split('\n')) {
        const int arrow = line.indexOf("=> /");
        const int end = line.lastIndexOf(" (");
        if (arrow >= 0 && end > arrow)
            into->insert(QString::fromLocal8Bit(line.mid(arrow + 3, end - arrow - 3)));
    }
}

struct Cached {
    double residentMb = 0;
    double totalMb = 0;
};

// Pages of the files in the page cache.
Cached residency(const QStringList &files)
{
    Cached c;
    const long page = sysconf(_SC_PAGESIZE);
    for (const QString &f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size > 0) {
            void *p = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) {
                std::vector<unsigned char> vec(size_t((size + page - 1) / page));
                if (mincore(p, size_t(size), vec.data()) == 0)
                    for (unsigned char v : vec)
                        c.residentMb += (v & 1) ? double(page) / 1e6 : 0;
                munmap(p, size_t(size));
            }
            c.totalMb += double(size) / 1e6;
        }
        ::close(fd);
    }
    return c;
}

// Asks the kernel to drop the files' clean cached pages; pages other
// processes have mapped stay.
void dropFromCache(const QStringList &files)
{
    for (const QString &f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Median times from the start to "main window shown" and to "first paint";
// paint is 0 when the program never said it. Steps: the median end of each
// start-up step the program said ("startup STEP NANOSECONDS"), in the
// order said, from the start.
struct Start {
    double shownMs = 0;
    double paintMs = 0;
    QVector<QPair<QByteArray, double>> steps;
    // Shown less the span medianStart's without names, from the end of
    // its first step to the end of its second (median over the runs); 0
    // without those steps.
    double shownWithoutStepMs = 0;
};

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The steps a run said, each as milliseconds from startNs.
QVector<QPair<QByteArray, double>> saidSteps(const QByteArray &output, qint64 startNs)
{
    QVector<QPair<QByteArray, double>> steps;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("startup "))
            continue;
        const int space = line.lastIndexOf(' ');
        const QByteArray step = line.mid(8, space - 8);
        steps.append({step, double(line.mid(space + 1).toLongLong() - startNs) / 1e6});
    }
    return steps;
}

double middle(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

Start medianStart(const QString &program, int runs, bool *ok, QSet<QString> *files = nullptr,
                  const QStringList &drop = {}, const QPair<QByteArray, QByteArray> &without = {})
{
    QVector<double> shownTimes, paintTimes, withoutTimes;
    QVector<QByteArray> stepOrder;
    QMap<QByteArray, QVector<double>> stepTimes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_LOGIN"), QStringLiteral("bench:Bench"));
    env.insert(QStringLiteral("QUILLON_UNATTENDED"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUILLON_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    for (int i = 0; i < runs; ++i) {
        if (!drop.isEmpty())
            dropFromCache(drop);
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        const qint64 startNs = monotonicNs();
        timer.start();
        process.start(program, QStringList());
        QByteArray output;
        double shownMs = -1, paintMs = -1;
        while ((shownMs < 0 || paintMs < 0) && process.waitForReadyRead(30000)) {
            output += process.readAllStandardOutput();
            const double now = timer.nsecsElapsed() / 1e6;
            if (shownMs < 0 && output.contains("main window shown")) {
                shownMs = now;
                if (files)
                    mappedFiles(process.processId(), files);
            }
            if (paintMs < 0 && output.contains("first paint"))
                paintMs = now;
        }
        process.waitForFinished(30000);
        output += process.readAllStandardOutput();
        const auto steps = saidSteps(output, startNs);
        double spanFrom = -1, spanTo = -1;
        for (const auto &step : steps) {
            if (!stepOrder.contains(step.first))
                stepOrder.append(step.first);
            stepTimes[step.first].append(step.second);
            if (!without.first.isEmpty() && step.first == without.first)
                spanFrom = step.second;
            if (!without.second.isEmpty() && step.first == without.second)
                spanTo = step.second;
        }
        if (spanFrom >= 0 && spanTo >= spanFrom && shownMs >= 0)
            withoutTimes.append(shownMs - (spanTo - spanFrom));
        if (shownMs < 0) {
            *ok = false;
            std::fprintf(stderr, "%s: window not shown\n", qPrintable(program));
            return {};
        }
        shownTimes.append(shownMs);
        if (paintMs >= 0)
            paintTimes.append(paintMs);
    }
    Start start{middle(shownTimes), middle(paintTimes), {}, middle(withoutTimes)};
    for (const QByteArray &step : stepOrder)
        start.steps.append({step, middle(stepTimes.value(step))});
    return start;
}

double medianMs(const QString &program, int runs, bool *ok, QSet<QString> *files = nullptr,
                const QStringList &drop = {})
{
    return medianStart(program, runs, ok, files, drop).shownMs;
}

// The steps the last project's open runs between, which the window without
// the project's open leaves out: its own steps ("open: ...") and the rest.
const char kBeforeOpenStep[] = "shown maximised";
const char kProjectOpenStep[] = "last project opened";

struct StepNeed {
    const char *needed;
    const char *why;
};

// What each start-up step Quillon reports does, and whether a user needs it
// before the main window.
StepNeed stepNeed(const QByteArray &step)
{
    static const QMap<QByteArray, StepNeed> needs = {
        {"main",
         {"yes", "loader and static set-up of the program's and Qt's libraries (FFmpeg's are loaded on first use)"}},
        {"application",
         {"yes", "application object: display connection and the GL context the 3D view shares "
                 "(image plugins load on a thread meanwhile)"}},
        {"services",
         {"yes", "instance guard and upgrade check, push and usage clients, render engine, sync-error log, "
                 "translators: before the login by the start-up order"}},
        {"login", {"yes", "the user the window shows"}},
        {"cloud and narration",
         {"yes", "cloud token (before the window by the start-up order) and the narration engine the "
                 "workspace's subtitle panel uses"}},
        {"window built", {"yes", "main window, title bar and progress window"}},
        {"shown maximised", {"yes", "the window itself"}},
        // The last project's open, before the event loop by the start-up order.
        {"open: progress shown",
         {"order", "the open's progress window over the window: the window's first paint, the start page "
                   "under the progress"}},
        {"open: project read", {"order", "the start page again, then the project's descriptor and model files"}},
        {"open: workspace page built",
         {"order", "the animation page, hidden: tool bar, key-frame editor, element list, property panel, "
                   "the docks and their layout, the 3D view"}},
        {"open: workspace page shown",
         {"order", "the page shown: its widgets polished and laid out, the 3D view's GL context, frame buffer "
                   "and programs"}},
        {"open: workspace page painted",
         {"order", "the page's first frame under the last progress step: its widgets, the 3D view's first "
                   "frame (the software rasteriser compiles its shaders), the window composed by GL"}},
        {kProjectOpenStep,
         {"order", "the rest of the open: the progress hidden, the recent-project list saved and its menu, "
                   "the animation open at the last save opened again"}},
    };
    return needs.value(step, StepNeed{"?", "not described"});
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    bool ok = true;
    // One start first, so both measure with a warm file cache alike; it
    // also lists the files each maps.
    QSet<QString> quillonFiles, minimalFiles;
    medianMs(QStringLiteral(QUILLON_PROGRAM), 1, &ok, &quillonFiles);
    medianMs(QStringLiteral(MINIMAL_PROGRAM), 1, &ok, &minimalFiles);
    medianMs(QStringLiteral(MINIMAL_GL_PROGRAM), 1, &ok);
    const Start quillon =
        medianStart(QStringLiteral(QUILLON_PROGRAM), runs, &ok, nullptr, {},
                    {QByteArray(kBeforeOpenStep), QByteArray(kProjectOpenStep)});
    const Start minimal = medianStart(QStringLiteral(MINIMAL_PROGRAM), runs, &ok);
    const Start minimalGl = medianStart(QStringLiteral(MINIMAL_GL_PROGRAM), runs, &ok);
    if (!ok)
        return 1;
    std::printf("size: warm starts, median of %d each; window maximised on the display\n", runs);
    std::printf("                                main window shown   first paint\n");
    std::printf("Quillon:                        %8.0f ms         %8.0f ms\n", quillon.shownMs, quillon.paintMs);
    std::printf("minimal Qt widgets program:     %8.0f ms         %8.0f ms\n", minimal.shownMs, minimal.paintMs);
    std::printf("minimal program with GL:        %8.0f ms         %8.0f ms\n", minimalGl.shownMs,
                minimalGl.paintMs);
    std::printf("ratio to the widgets program:   %8.2f            %8.2f\n", quillon.shownMs / minimal.shownMs,
                minimal.paintMs > 0 ? quillon.paintMs / minimal.paintMs : 0.0);
    std::printf("ratio to the GL program:        %8.2f            %8.2f\n", quillon.shownMs / minimalGl.shownMs,
                minimalGl.paintMs > 0 ? quillon.paintMs / minimalGl.paintMs : 0.0);

    // The judged figures, each against the GL program.
    const double shownRatio = quillon.shownMs / minimalGl.shownMs;
    const double paintRatio = minimalGl.paintMs > 0 ? quillon.paintMs / minimalGl.paintMs : 0.0;
    const double withoutOpenRatio = quillon.shownWithoutStepMs / minimalGl.shownMs;
    std::printf("\njudged, Quillon against the GL program (goal <= 2.00 each):\n");
    const auto judged = [](const char *figure, double ratio, double ms) {
        std::printf("  %-52s %5.2f  (%4.0f ms)  %s\n", figure, ratio, ms, benchtiming::verdict(ratio > 0 && ratio <= 2));
    };
    judged("main window shown, event loop running:", shownRatio, quillon.shownMs);
    judged("first paint:", paintRatio, quillon.paintMs);
    judged("main window shown without the last project's open:", withoutOpenRatio, quillon.shownWithoutStepMs);
    std::printf("  (the start-up order opens the last project before the event loop runs, so the window is\n"
                "   not \"shown\" before that open ends; its first paint comes while the project opens)\n");

    // Where Quillon's time goes: each step from the end of the one before,
    // and whether a user needs it before the window.
    std::printf("\nQuillon's start-up profile (median end of each step, its own share, needed before the window):\n");
    std::printf("  %-30s %8s %8s  %-6s %s\n", "step", "ends at", "share", "needed", "why");
    double before = 0;
    for (const auto &step : quillon.steps) {
        const StepNeed need = stepNeed(step.first);
        std::printf("  %-30s %5.0f ms %5.0f ms  %-6s %s\n", step.first.constData(), step.second, step.second - before,
                    need.needed, need.why);
        before = step.second;
    }
    std::printf("  %-30s %5.0f ms %5.0f ms  %-6s %s\n", "event loop: window shown", quillon.shownMs,
                quillon.shownMs - before, "yes", "the first turn of the event loop");
    std::printf("  first paint at %.0f ms; the GL program is shown at %.0f ms, so the 2x goal is %.0f ms\n",
                quillon.paintMs, minimalGl.shownMs, 2 * minimalGl.shownMs);

    // First starts after dropping each program's files, the two alternating.
    linkedFiles(QStringLiteral(QUILLON_PROGRAM), &quillonFiles);
    linkedFiles(QStringLiteral(MINIMAL_PROGRAM), &minimalFiles);
    const QStringList qf = quillonFiles.values(), mf = minimalFiles.values();
    const Cached qBefore = residency(qf);
    dropFromCache(qf);
    const Cached qAfter = residency(qf);
    const Cached mBefore = residency(mf);
    dropFromCache(mf);
    const Cached mAfter = residency(mf);
    std::printf("\ncold start (files dropped from the page cache with posix_fadvise DONTNEED, no privileges):\n");
    std::printf("  Quillon maps %d files, %.1f MB: cached %.1f MB, after the drop %.1f MB\n", int(qf.size()), qBefore.totalMb,
                qBefore.residentMb, qAfter.residentMb);
    std::printf("  minimal maps %d files, %.1f MB: cached %.1f MB, after the drop %.1f MB\n", int(mf.size()), mBefore.totalMb,
                mBefore.residentMb, mAfter.residentMb);
    std::printf("  (pages other running processes map stay cached: the drop is partial on a busy machine)\n");
    const int coldRuns = std::max(1, std::min(runs, 5));
    QVector<double> qCold, mCold;
    for (int i = 0; i < coldRuns && ok; ++i) {
        qCold.append(medianMs(QStringLiteral(QUILLON_PROGRAM), 1, &ok, nullptr, qf));
        mCold.append(medianMs(QStringLiteral(MINIMAL_PROGRAM), 1, &ok, nullptr, mf));
    }
    if (!ok)
        return 1;
    const double qc = middle(qCold), mc = middle(mCold);
    std::printf("Quillon first start, files dropped: %.0f ms (median of %d)\n", qc, coldRuns);
    std::printf("minimal first start, files dropped: %.0f ms\n", mc);
    std::printf("cold ratio: %.2f\n", qc / mc);
    return shownRatio <= 2 ? 0 : 2;
}
