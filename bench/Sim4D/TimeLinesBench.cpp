// The calendar strip repainted 1920 px wide across three years of days at
// 32 px per day, against a hand loop of QPainter drawing the same lines and
// labels into the same image (goals: 16 ms per repaint and 1.5x); the
// key-frame strip with 2,000 rows of 10 key frames (goals: repaint 16 ms,
// setCurrentTime 1 ms); and the play clock at 6 ticks a day for 600 ticks
// with a 20 ms tick slot (goals: mean interval within 2 % of 166 ms, no tick
// lost or doubled, stop within 50 ms).
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>
#include <Sim4dTimerLineScale.h>
#include <SimulateDriver.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The same cells as the grid draws at 32 px per day: month, week and day
// rows with their separators and labels.
void handLoop(QPainter &p, const QDate &start, int width, const QFont &font)
{
    const int band = 8, rowH = 20;
    const double ppd = 32.0;
    p.fillRect(0, 0, width - 1, 76, QColor(240, 240, 240));
    p.setFont(font);
    p.setPen(Qt::black);
    for (int row = 0; row < 3; ++row) {
        const int top = band + row * rowH;
        QDate cell = start;
        int x0 = 0;
        while (x0 <= width) {
            QDate next = row == 0 ? QDate(cell.year(), cell.month(), 1).addMonths(1)
                         : row == 1 ? (cell == start ? start.addDays(8 - start.dayOfWeek()) : cell.addDays(7))
                                    : cell.addDays(1);
            const int x1 = x0 + int(cell.daysTo(next) * ppd);
            const QRect r(std::max(x0, 0), top, std::min(x1, width) - std::max(x0, 0), rowH);
            const QString label = row == 0 ? cell.toString(QStringLiteral("yyyy-MM"))
                                  : row == 1 ? QStringLiteral("%1").arg(cell.weekNumber(), 2, 10, QLatin1Char('0'))
                                             : cell.toString(QStringLiteral("dd"));
            p.drawText(r, Qt::AlignCenter, label);
            p.drawLine(x0, top, x0, top + rowH);
            x0 = x1;
            cell = next;
        }
    }
    for (int i = 0; i <= 3; ++i)
        p.drawLine(0, band + i * rowH, width, band + i * rowH);
}

void benchTimeLine()
{
    TimeLine line;
    line.resize(1920 + 40, line.height());
    line.show();
    TimeLineGrid *grid = line.grid();
    const QDate first(2022, 1, 1);
    const int days = int(first.daysTo(first.addYears(3))) - 60;
    QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("SimSun"), 9);
    font.setPixelSize(12);
    grid->render(&image); // fonts and caches, outside the figures
    double best[2] = {1e30, 1e30};
    double worst = 0;
    int frames = 0;
    for (int round = 0; round < 3; ++round) {
        double total[2] = {0, 0};
        frames = 0;
        for (int d = 0; d < days; d += 3, ++frames) {
            const QDate at = first.addDays(d);
            grid->setViewStart(QDateTime(at, QTime(0, 0)));
            QElapsedTimer t;
            t.start();
            grid->render(&image);
            const double one = ms(t);
            worst = std::max(worst, one);
            total[0] += one;
            t.restart();
            {
                QPainter p(&image);
                handLoop(p, at, 1920, font);
            }
            total[1] += ms(t);
        }
        best[0] = std::min(best[0], total[0]);
        best[1] = std::min(best[1], total[1]);
    }
    std::printf("TimeLine repaint 1920 px, %d frames over 3 years: %.3f ms mean (worst %.3f), hand loop %.3f ms, ratio %.2f (goal <= 16 ms, <= 1.5)\n",
                frames, best[0] / frames, worst, best[1] / frames, best[0] / best[1]);
}

void benchTimerLine()
{
    Sim4dTimerLine line;
    line.resize(1200, 400);
    line.show();
    line.scale()->setRange(2000 * 1000, QDate(2020, 1, 1), QDate(2025, 6, 1));
    Sim4dTimerLinePlane *plane = line.plane();
    plane->setEndTime(2000 * 1000);
    std::vector<Sim4dPlaneItem *> rows;
    for (int r = 0; r < 2000; ++r) {
        Sim4dPlaneItem *row = plane->addItem(nullptr);
        rows.push_back(row);
        for (int k = 0; k < 10; ++k)
            plane->addKeyFrame(row, uint64_t((r * 7 + k * 173) % 2000) * 1000, QDate(2020, 1, 1).addDays(k));
    }
    plane->selectItem(rows[1000], true);
    QImage image(QSize(1200, 400), QImage::Format_ARGB32_Premultiplied);
    double bestPaint = 1e30;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        plane->render(&image, QPoint(), QRegion(0, 0, 1200, 400));
        bestPaint = std::min(bestPaint, ms(t));
    }
    // The strip grows once to the far end outside the figures (the key
    // frames found below move the indicator there).
    line.setIndicator(2000 * 1000);
    std::vector<double> set;
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        plane->setCurrentTime(uint64_t(i % 2000) * 1000 + (i & 1));
        set.push_back(ms(t));
        sum += set.back();
    }
    std::sort(set.begin(), set.end());
    std::printf("Sim4dTimerLine 2000 rows x 10 key frames: repaint %.3f ms (goal <= 16), setCurrentTime mean %.4f ms, 99th percentile %.4f ms, worst %.4f ms (goal <= 1)\n",
                bestPaint, sum / n, set[size_t(n * 0.99)], set.back());
}

void benchDriver()
{
    SimulateDriver driver;
    std::vector<double> positions;
    std::vector<qint64> stamps;
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> ended{0};
    QObject window;
    QObject::connect(&driver, &SimulateDriver::sigBegin, &window, [&] {
        driver.setTicksPerDay(6);
        driver.setInterval(SimulateDriver::intervalFor(6));
        driver.setTickCount(600);
        driver.setFactor(1.0);
    });
    QObject::connect(&driver, &SimulateDriver::sigTick, &window, [&] { stamps.push_back(clock.nsecsElapsed()); }, Qt::DirectConnection);
    QObject::connect(&driver, &SimulateDriver::sigTick, &window, [&] {
        driver.setBusy(true);
        positions.push_back(driver.position());
        QThread::msleep(20);
        driver.advance(driver.step());
        driver.setBusy(false);
    }, Qt::BlockingQueuedConnection);
    QObject::connect(&driver, &SimulateDriver::sigEnd, &window, [&] { ++ended; });
    driver.play();
    while (positions.size() < 600)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Stop with the play still running and time the call.
    QElapsedTimer stopTimer;
    stopTimer.start();
    driver.stop();
    const double stopMs = ms(stopTimer);
    const size_t count = positions.size();
    bool exact = true;
    for (size_t i = 0; i < std::min<size_t>(count, 600); ++i)
        exact = exact && positions[i] == double(i);
    double mean = 0;
    if (stamps.size() > 1)
        mean = double(stamps[599] - stamps[0]) / 1e6 / 599;
    std::printf("SimulateDriver 6 ticks a day, 600 ticks, 20 ms slot: mean interval %.2f ms (goal 166 +- 2 %%: %.2f%%), ticks %s, stop returned in %.3f ms (goal <= 50)\n",
                mean, (mean - 166.0) / 166.0 * 100.0, exact ? "exact, none lost or doubled" : "NOT exact", stopMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchTimeLine();
    benchTimerLine();
    if (!(argc > 1 && qstrcmp(argv[1], "--no-driver") == 0))
        benchDriver();
    return 0;
}
