/*
 * Downloads from a loopback server slowly enough to be interrupted, while a scope owns the shared
 * progress window. A single-shot timer inspects the window in mid-transfer and clicks the button
 * it finds there, so one test sees the bar before, during and after the call. The window pointer
 * is global and is reset at the end.
 */
#include "Global.h"
#include "HttpRequest.h"
#include "ProgressScope.h"
#include "TransferProgress.h"
#include "ZYVProgressBar.h"

#include <LoopbackHttpServer.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::LoopbackHttpServer;

// A transfer under the shown window: the bar follows its bytes, the cancel
// button it adds ends it, and the window is as before afterwards.
TEST(TransferProgress, TheShownWindowFollowsAndCancelsATransfer)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply slow;
    slow.body = QByteArray(100000, 'x'); // 100 s at a byte a millisecond
    slow.trickleMs = 1;
    server.setReply("/file", slow);
    auto bar = std::make_shared<ZYVProgressBar>();
    Global::s_pProgressBar = bar;
    {
        ProgressScope scope(QStringLiteral("正在下载模型"), 7);
        // One step of seven is taken first, so the checks after the transfer can tell a restored
        // bar (1 of 7) from a cleared one.
        scope.advance();
        HttpCall call;
        call.url = server.baseUrl() + "file";
        call.timeoutMs = 0;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        call.sink = &sink;
        int maximumSeen = 0;
        QTimer click;
        click.setSingleShot(true);
        // Runs only if the send below lets Qt events through while it waits. The assertion in here
        // leaves just the lambda, not the test.
        QObject::connect(&click, &QTimer::timeout, [&] {
            maximumSeen = bar->maximum();
            auto *button = bar->findChild<QPushButton *>(QStringLiteral("cancelButton"));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QStringLiteral("取消"));
            EXPECT_GT(bar->value(), 0);
            button->click();
        });
        click.start(500);
        QElapsedTimer clock;
        clock.start();
        HttpResult result;
        {
            // The block ends before the bar is checked, because the button and the borrowed range
            // have to go when this object is destroyed.
            TransferProgress watch(call);
            result = HttpRequest::send(call);
        }
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(maximumSeen, 1000);
        EXPECT_EQ(bar->maximum(), 7);
        EXPECT_EQ(bar->value(), 1);
        EXPECT_EQ(bar->findChild<QPushButton *>(QStringLiteral("cancelButton")), nullptr);
        EXPECT_TRUE(bar->isVisible());
    }
    // Without a shown window the call is left alone.
    bar->hide();
    HttpCall call;
    TransferProgress watch(call);
    EXPECT_EQ(call.stop, nullptr);
    EXPECT_FALSE(bool(call.progress));
    Global::s_pProgressBar.reset();
}

} // namespace
