// Start-up shows the main window maximised; on the test's own X server there
// is no window manager to do it, so the window must fill the screen itself.
#include <ShellStartup.h>

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(MaximizedWindow, FillsTheAvailableScreenArea)
{
    for (const Qt::WindowFlags flags : {Qt::WindowFlags(Qt::Window), Qt::WindowFlags(Qt::Window | Qt::FramelessWindowHint)}) {
        QWidget window(nullptr, flags);
        window.resize(400, 300);
        ShellStartup::showMaximized(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().contains(area); }, 5000))
            << "window " << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " at "
            << window.x() << "," << window.y() << ", screen area " << area.width() << "x" << area.height();
        EXPECT_TRUE(window.isMaximized());
    }
}
