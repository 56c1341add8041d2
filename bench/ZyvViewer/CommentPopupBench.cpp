// The comment popup with 50 attachments against a loopback product service
// that answers every thumbnail address and every PNG after 20 ms:
// - the longest gap between two ticks of a 5 ms GUI timer while the
//   thumbnails come (target: no wait over 50 ms);
// - the time until every thumbnail is shown against the sum of the
//   server's delays (50 addresses + 50 pictures, ratio <= 1.3).
//   QT_QPA_PLATFORM=offscreen taskset -c 1 bench_zyvviewer_popup
#include "BenchTiming.h"
#include "CommentsDescription.h"
#include "Global.h"
#include "LoopbackHttpServer.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

// Three runs use one server, each with a fresh host window and popup. The reported total is the
// median run, while the gap is the worst of all three, so a single stall counts in full. The exit
// code is 0 whether or not the goals are met; the verdict is in the printed text alone.
int main(int argc, char **argv)
{
    // Line buffering sends out each finished line at once even into a pipe or file, so earlier
    // output survives if a later run hangs.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const int files = 50, delayMs = 20;
    QTemporaryDir dir;
    testsupport::LoopbackHttpServer server;
    Global *g = Global::instance();
    g->projectAppDir = dir.path() + "/";
    g->productServiceUrl = server.baseUrl() + "mirel/";
    g->token = QStringLiteral("Bearer bench");
    QByteArray png;
    {
        QImage img(64, 64, QImage::Format_ARGB32);
        img.fill(Qt::darkCyan);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    // The reply holds the address of a picture under the second route, built from the requested
    // fileId. A thumbnail therefore takes two requests in sequence, at least 40 ms of server
    // delay.
    server.route("GET", "/mirel/projects/{p}/file/thumb/download/url/get",
                 [&](const testsupport::LoopbackHttpServer::Request &r) {
                     auto reply = testsupport::LoopbackHttpServer::json(
                         QStringLiteral("{\"data\":\"%1thumbs/%2\"}").arg(server.baseUrl(), r.queryValue("fileId")).toUtf8());
                     reply.delayMs = delayMs;
                     return reply;
                 });
    server.route("GET", "/thumbs/{id}", [&](const testsupport::LoopbackHttpServer::Request &) {
        testsupport::LoopbackHttpServer::Reply reply{200, png, {}};
        reply.delayMs = delayMs;
        return reply;
    });
    std::vector<double> totals, gaps;
    for (int run = 0; run < 3; ++run) {
        QWidget host;
        host.resize(1200, 800);
        host.show();
        auto *popup = new CommentsDescription(&host);
        QVector<QString> names, ids;
        for (int i = 0; i < files; ++i) {
            names << QStringLiteral("file%1.pdf").arg(i);
            // The ids differ between runs (1 to 50, 1001 to 1050, 2001 to 2050), so a picture kept
            // under an id from an earlier run cannot shorten a later one.
            ids << QString::number(run * 1000 + i + 1);
        }
        int shown = 0;
        // A signal counts only when the popup's picture path ends in the id's own PNG name, so
        // another picture shown in its place is not taken for the thumbnail.
        QObject::connect(popup, &CommentsDescription::thumbShown, [&](const QString &id) {
            if (popup->thumbPicture(id).endsWith(id + ".png"))
                ++shown;
        });
        QElapsedTimer clock, tick;
        double gap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The normal 5 ms between ticks is part of the figure, so a smooth run reads about 5
            // ms, not 0.
            gap = std::max(gap, double(tick.nsecsElapsed()) / 1e6);
            tick.restart();
        });
        clock.start();
        tick.start();
        ticker.start();
        popup->setAttachments(names, ids);
        popup->show();
        // The 30 s limit ends the wait if a thumbnail does not come; the shortfall is then printed
        // after the popup is gone.
        while (shown < files && clock.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        totals.push_back(double(clock.nsecsElapsed()) / 1e6);
        gaps.push_back(gap);
        ticker.stop();
        // The thumbShown handler refers to locals of this round, so the round must not end before
        // the popup is deleted. The pointer turns null on deletion. Deferred deletes are sent by
        // hand because processEvents does not deliver them when no event loop is running.
        QPointer<CommentsDescription> gone(popup);
        popup->closeAndDelete();
        while (gone) {
            app.processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (shown < files)
            std::printf("run %d: only %d of %d thumbnails (%d requests)\n", run, shown, files,
                        int(server.requests().size()));
    }
    std::sort(totals.begin(), totals.end());
    // 2 * 50 * 20 ms gives 2000 ms, so the ratio goal of 1.3 allows 2600 ms.
    const double serverSum = 2.0 * files * delayMs;
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("%d attachments, server %d ms per address and picture\n", files, delayMs);
    std::printf("longest GUI wait                  %8.2f ms (goal <= 50 ms: %s)\n", worstGap, benchtiming::verdict(worstGap <= 50));
    std::printf("all thumbnails shown              %8.2f ms  ratio %.2f to the server's %0.f ms (goal <= 1.3: %s)\n",
                totals[1], totals[1] / serverSum, serverSum, benchtiming::verdict(totals[1] / serverSum <= 1.3));
    return 0;
}
