// Starts each program several times until its window is shown and reports
// the median wall time of Quillon, of a minimal Qt widgets program and
// their ratio; then first starts after each program's files (binary and
// every library it maps) were dropped from the page cache, alternating.
// Quillon signs in unattended with no upgrade service.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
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

double medianMs(const QString &program, int runs, bool *ok, QSet<QString> *files = nullptr, const QStringList &drop = {})
{
    QVector<double> times;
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
        timer.start();
        process.start(program, QStringList());
        bool shown = false;
        while (!shown && process.waitForReadyRead(30000))
            shown = process.readAllStandardOutput().contains("main window shown");
        const double ms = timer.nsecsElapsed() / 1e6;
        if (files && shown)
            mappedFiles(process.processId(), files);
        process.waitForFinished(30000);
        if (!shown) {
            *ok = false;
            std::fprintf(stderr, "%s: window not shown\n", qPrintable(program));
            return 0;
        }
        times.append(ms);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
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
    const double quillon = medianMs(QStringLiteral(QUILLON_PROGRAM), runs, &ok);
    const double minimal = medianMs(QStringLiteral(MINIMAL_PROGRAM), runs, &ok);
    if (!ok)
        return 1;
    std::printf("Quillon start to main window: %.0f ms (median of %d)\n", quillon, runs);
    std::printf("minimal Qt widgets program:   %.0f ms\n", minimal);
    std::printf("ratio: %.2f (target: Quillon <= 1500 ms)\n", quillon / minimal);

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
    std::sort(qCold.begin(), qCold.end());
    std::sort(mCold.begin(), mCold.end());
    const double qc = qCold.at(qCold.size() / 2), mc = mCold.at(mCold.size() / 2);
    std::printf("Quillon first start, files dropped: %.0f ms (median of %d)\n", qc, coldRuns);
    std::printf("minimal first start, files dropped: %.0f ms\n", mc);
    std::printf("cold ratio: %.2f\n", qc / mc);
    return quillon <= 1500.0 ? 0 : 2;
}
