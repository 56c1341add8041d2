#include "ProgressBar.h"
#include "PictureMatch.h"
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

// Smoothed edges and blends may round a few units apart; a pixel counts as
// changed when a channel moves more than this.
constexpr int kChannelTolerance = 8;

// Share of pixels in the left half that differ from the right half's
// background: how much of the bar is filled on screen.
double filledShare(const QImage &image)
{
    const QRgb background = image.pixel(image.width() - 3, image.height() / 2);
    int differ = 0, total = 0;
    for (int x = 5; x < image.width() / 2; ++x) {
        ++total;
        if (testsupport::channelDistance(image.pixel(x, image.height() / 2), background) > kChannelTolerance)
            ++differ;
    }
    return total ? double(differ) / total : 0.0;
}

// Bounding box of the pixels where two pictures of one size differ, or of
// the pixels that differ from a colour when the second is null.
QRect differingBox(const QImage &a, const QImage &b, QRgb colour = 0)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb other = b.isNull() ? colour : b.pixel(x, y);
            if (testsupport::channelDistance(a.pixel(x, y), other) > kChannelTolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(ProgressBar, ThePromptStandsAboveTheBarNotOverIt)
{
    const struct {
        QSize size;
        bool cancelable;
    } cases[] = {{{240, 60}, false}, {{516, 102}, false}, {{240, 60}, true}, {{516, 102}, true}};
    for (const auto &c : cases) {
        const QSize size = c.size;
        ProgressBar bar(nullptr, 0, 10);
        if (c.cancelable)
            bar.setCancelButtonText(QStringLiteral("取消"));
        bar.resize(size);
        bar.setTextVisible(false);
        bar.UpdateProgress(10);
        const QImage plain = bar.grab().toImage();
        bar.UpdatePrompt(QStringLiteral("正在构造场景..."));
        const QImage prompted = bar.grab().toImage();
        prompted.save(testsupport::artifactPath(
            QStringLiteral("progressbar_prompt_%1%2.png").arg(size.height()).arg(c.cancelable ? "_cancel" : "")));

        const QRgb window = bar.palette().color(QPalette::Window).rgb();
        const QRect drawnBar = differingBox(plain, QImage(), window);
        const QRect text = differingBox(prompted, plain);
        ASSERT_FALSE(drawnBar.isEmpty()) << size.height();
        ASSERT_FALSE(text.isEmpty()) << size.height();
        EXPECT_FALSE(text.intersects(drawnBar)) << size.height() << ": prompt " << text.top() << "-"
                                                << text.bottom() << ", bar from " << drawnBar.top();
        EXPECT_LT(text.bottom(), drawnBar.top()) << size.height();
        EXPECT_GE(drawnBar.height(), 8) << size.height();
        if (auto *button = bar.findChild<QPushButton *>()) {
            EXPECT_FALSE(button->geometry().intersects(bar.barRect())) << size.height();
            EXPECT_FALSE(button->geometry().intersects(text)) << size.height();
        }
    }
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
