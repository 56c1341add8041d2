// A minimal Qt widgets program: one maximised window, ended once shown.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("minimal"));
    window.showMaximized();
    QTimer::singleShot(0, &window, [&window] {
        if (window.isVisible()) {
            std::printf("main window shown\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
