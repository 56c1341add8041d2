// Starts each program several times until its window is shown and reports
// the median wall time of Quillon, of a minimal Qt widgets program and
// their ratio. Quillon signs in unattended with no upgrade service.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

double medianMs(const QString &program, int runs, bool *ok)
{
    QVector<double> times;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_LOGIN"), QStringLiteral("bench:Bench"));
    env.insert(QStringLiteral("QUILLON_UNATTENDED"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUILLON_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program, QStringList());
        bool shown = false;
        while (!shown && process.waitForReadyRead(30000))
            shown = process.readAllStandardOutput().contains("main window shown");
        const double ms = timer.nsecsElapsed() / 1e6;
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
    // One start first, so both measure with a warm file cache alike.
    medianMs(QStringLiteral(QUILLON_PROGRAM), 1, &ok);
    medianMs(QStringLiteral(MINIMAL_PROGRAM), 1, &ok);
    const double quillon = medianMs(QStringLiteral(QUILLON_PROGRAM), runs, &ok);
    const double minimal = medianMs(QStringLiteral(MINIMAL_PROGRAM), runs, &ok);
    if (!ok)
        return 1;
    std::printf("Quillon start to main window: %.0f ms (median of %d)\n", quillon, runs);
    std::printf("minimal Qt widgets program:   %.0f ms\n", minimal);
    std::printf("ratio: %.2f (target: Quillon <= 1500 ms)\n", quillon / minimal);
    return quillon <= 1500.0 ? 0 : 2;
}
