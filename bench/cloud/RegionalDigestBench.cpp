// The digest of a model file added to the regional dialog against md5sum on
// the same file, and the longest wait of the event loop meanwhile. Prints
// the speed ratio (md5sum time / digest time) and the longest gap.
#include "BenchTiming.h"
#include <SyncChongQingData.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.rvt"));
    {
        // The inner scope closes the file, so everything is written out before md5sum opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        // As 131 is odd, each run of 256 bytes holds every byte value once, starting 7, 138, 13.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131 + 7) & 0xff);
        for (qint64 i = 0; i < megabytes; ++i) {
            // Makes neighbouring megabytes differ in their first byte; the number wraps after 256
            // blocks.
            block[0] = char(i);
            f.write(block);
        }
    }

    benchtiming::Rounds tool, ours;
    qint64 longestGap = 0;
    QString toolDigest, ourDigest;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        QProcess md5sum;
        md5sum.start(QStringLiteral("md5sum"), {path});
        md5sum.waitForFinished(-1);
        tool.add(t.nsecsElapsed() / 1e6);
        // md5sum prints the 32 hex digits first and the file name after them.
        toolDigest = QString::fromLatin1(md5sum.readAllStandardOutput().left(32));

        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        // restart returns the time since the previous tick, about 5 ms while the event loop runs
        // freely. A tick can fire only if fileDigest lets events through.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
        });
        gap.start();
        tick.start();
        t.restart();
        ourDigest = SyncChongQingData::fileDigest(path);
        ours.add(t.nsecsElapsed() / 1e6);
        tick.stop();
        // Counts the stretch after the last tick too. If no tick fired at all, this is the length
        // of the whole call.
        longest = std::max(longest, gap.elapsed());
        longestGap = std::max(longestGap, longest);
    }
    std::printf("file digest of %lld MB: longest event-loop wait %lld ms (goal <= 50: %s); digests %s\n", megabytes,
                longestGap, benchtiming::verdict(longestGap <= 50), toolDigest == ourDigest ? "equal" : "DIFFER");
    const auto line = [](const char *when, double o, double m) {
        std::printf("  %s: ours %.1f ms, md5sum %.1f ms, ratio md5sum / ours %.2f (goal >= 0.9: %s)\n", when, o, m,
                    m / o, benchtiming::verdict(m / o >= 0.9));
    };
    line("first run", ours.first, tool.first);
    line("warm (median of the later runs)", ours.warm(), tool.warm());
    // The exit status depends on the digests alone; a missed time goal is just printed.
    return toolDigest == ourDigest ? 0 : 1;
}
