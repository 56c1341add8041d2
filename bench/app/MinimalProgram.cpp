// A minimal Qt widgets program: one maximised window, ended once it first
// painted. Built with MINIMAL_GL the window is an OpenGL widget, so the
// program also makes a GL context and draws one frame.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#ifdef MINIMAL_GL
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#endif

#include <cstdio>

namespace {

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Says "first paint" once the first paint is on screen, then ends.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [] {
                say("first paint");
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};

#ifdef MINIMAL_GL
class Canvas : public QOpenGLWidget, protected QOpenGLFunctions
{
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef MINIMAL_GL
    Canvas window;
#else
    QLabel window(QStringLiteral("minimal"));
#endif
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.showMaximized();
    QTimer::singleShot(0, &window, [&window] {
        if (window.isVisible())
            say("main window shown");
    });
    return app.exec();
}
