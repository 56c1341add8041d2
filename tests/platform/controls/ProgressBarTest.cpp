#include "ProgressBar.h"
#include "TestPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(ProgressBar, StepsStayInRange)
{
    ProgressBar bar(nullptr, 0, 3);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 3);
    for (int i = 0; i < 5; ++i)
        bar.GotoNextPos();
    EXPECT_EQ(bar.value(), 3);
    bar.SetMaxRange(10);
    bar.UpdateProgress(42);
    EXPECT_EQ(bar.value(), 10);
    bar.UpdatePrompt("导出视频");
    EXPECT_EQ(bar.prompt(), QString("导出视频"));
}

// A cancel stops work that polls the window, and only while it is set.
TEST(ProgressBar, CancelButtonStopsTheWorkThatPollsIt)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ProgressBar bar(&owner, 0, 100);
    EXPECT_FALSE(bar.isCancelable());
    EXPECT_EQ(bar.findChild<QPushButton *>(), nullptr);

    bar.setCancelButtonText(QStringLiteral("取消"));
    ASSERT_TRUE(bar.isCancelable());
    auto *button = bar.findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("取消"));
    QSignalSpy canceled(&bar, &ProgressBar::canceled);

    struct Case
    {
        const char *name;
        std::function<void()> cancel; // run during step 30
        int stoppedAt;
    };
    const Case cases[] = {
        {"click", [&] { QTest::mouseClick(button, Qt::LeftButton); }, 30},
        {"escape", [&] { QTest::keyClick(&bar, Qt::Key_Escape); }, 30},
        {"none", [] {}, 100},
    };
    int expectedSignals = 0;
    for (const Case &c : cases) {
        bar.ShowImmediately(); // a new run starts uncancelled
        EXPECT_TRUE(button->isVisible()) << c.name;
        EXPECT_FALSE(bar.wasCanceled()) << c.name;
        int done = 0; // steps the work finished
        for (int step = 1; step <= 100 && !bar.wasCanceled(); ++step) {
            if (step == 30)
                c.cancel();
            bar.UpdateProgress(step);
            done = step;
        }
        EXPECT_EQ(done, c.stoppedAt) << c.name;
        if (c.stoppedAt < 100)
            ++expectedSignals;
        EXPECT_EQ(canceled.count(), expectedSignals) << c.name;
    }

    // A second press reports nothing new; no button, no cancel by Esc.
    bar.ShowImmediately();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(canceled.count(), expectedSignals + 1);
    bar.setCancelButtonText(QString());
    EXPECT_FALSE(bar.isCancelable());
    EXPECT_EQ(bar.findChild<QPushButton *>(), nullptr);
    bar.ShowImmediately();
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_FALSE(bar.wasCanceled());
    bar.hide();
}

// Share of pixels in the left half that differ from the right half's
// background: how much of the bar is filled on screen.
double filledShare(const QImage &image)
{
    const QRgb background = image.pixel(image.width() - 3, image.height() / 2);
    int differ = 0, total = 0;
    for (int x = 5; x < image.width() / 2; ++x) {
        ++total;
        if (image.pixel(x, image.height() / 2) != background)
            ++differ;
    }
    return total ? double(differ) / total : 0.0;
}

TEST(ProgressBar, ScreenFollowsWhileTheThreadIsBusy)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    ProgressBar bar(&owner, 0, 100);
    bar.setFixedSize(516, 102);
    bar.setTextVisible(false);
    bar.ShowImmediately();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.isModal() || bar.windowModality() == Qt::WindowModal);

    QScreen *screen = QGuiApplication::primaryScreen();
    bar.UpdateProgress(0);
    const QImage before = screen->grabWindow(bar.winId()).toImage();

    // Busy work on this thread; only the bar's own calls reach the screen.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 200)
        QThread::msleep(10);
    bar.UpdatePrompt("正在处理");
    bar.UpdateProgress(90);
    const QImage after = screen->grabWindow(bar.winId()).toImage();
    after.save(testsupport::artifactPath("progressbar_busy_90.png"));

    EXPECT_LT(filledShare(before), 0.2);
    EXPECT_GT(filledShare(after), 0.8);
    bar.hide();
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
