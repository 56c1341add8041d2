#pragma once
// Stand-ins for a recording's window, filmed dock area, progress window and
// maker: each keeps what it was asked, and can be told to fail.
#include <FilmEncoder.h>
#include <SimRecordingWindow.h>

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class FakeRecordingWindow : public SimRecordingWindow
{
public:
    QDateTime start, end;
    bool hasSimulation = true;
    QString name = QStringLiteral("模拟A");
    double factor = 1.0;
    // Every call by name, in order.
    QStringList calls;
    QVector<QPair<QDate, QDate>> frameDates;
    bool recording = false;

    void selection(QDateTime &s, QDateTime &e) const override
    {
        s = start;
        e = end;
    }
    bool currentSimulation(QString &n) const override
    {
        n = name;
        return hasSimulation;
    }
    double speedFactor() const override { return factor; }
    QWidget *window() const override { return nullptr; }
    void setRecordingMode(bool on) override
    {
        recording = on;
        calls << (on ? QStringLiteral("recording on") : QStringLiteral("recording off"));
    }
    void showFrameDate(const QDate &s, const QDate &d) override { frameDates.append({s, d}); }
    void restoreTaskFilter() override { calls << QStringLiteral("restore filter"); }
    void beginSimulation() override { calls << QStringLiteral("begin"); }
    void endSimulation() override { calls << QStringLiteral("end"); }
    void setViewersDirty() override { calls << QStringLiteral("dirty"); }
    void repaintWindow() override { calls << QStringLiteral("repaint"); }
};

// A dock area of the given size: top half red, bottom half blue; the
// composed viewports are remembered, not drawn.
class FakeFrames : public SimRecordingFrames
{
public:
    QSize size{640, 360};
    QPoint origin{100, 50};
    int failGrabAt = -1; // 1-based grab that fails
    int grabs = 0;
    // From this grab on the dock area has the other size.
    int resizeAt = -1;
    QSize resized;
    QVector<double> times;
    QVector<QPair<double, double>> scales;
    QVector<QPoint> origins;

    QSize dockAreaSize() const override { return size; }
    QPoint dockAreaOrigin() const override { return origin; }
    QImage grabDockArea() override
    {
        ++grabs;
        if (grabs == failGrabAt)
            return QImage();
        if (grabs == resizeAt)
            size = resized;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.fillRect(QRect(0, 0, size.width(), size.height() / 2), QColor(200, 20, 20));
        p.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), QColor(20, 20, 200));
        return image;
    }
    void composeFrame(double time, QImage *, const QPoint *o, double sx, double sy) override
    {
        times.append(time);
        scales.append({sx, sy});
        origins.append(*o);
    }
};

// The progress window with a script: what to press before a step.
class ScriptedProgress : public SimRecordingProgress
{
public:
    struct State
    {
        int range = -1;
        int steps = 0;
        int waits = 0;
        bool shown = false;
        bool paused = false;
        bool stopped = false;
        bool cancelled = false;
        // Called at each test of the loop with the steps so far.
        std::function<void(State &)> script;
    };
    explicit ScriptedProgress(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void setRange(int maximum) override { m_state->range = maximum; }
    void show() override { m_state->shown = true; }
    void hide() override { m_state->shown = false; }
    void step() override { ++m_state->steps; }
    void waitWhilePaused() override
    {
        ++m_state->waits;
        if (m_state->script)
            m_state->script(*m_state);
    }
    bool isPaused() const override { return m_state->paused; }
    // The loop asks this first.
    bool isCancelled() const override
    {
        if (m_state->script)
            m_state->script(*m_state);
        return m_state->cancelled;
    }
    bool isStopped() const override { return m_state->stopped; }

private:
    std::shared_ptr<State> m_state;
};

// A maker that writes a small file and keeps the frames' first pixels.
class RecordingMaker : public FilmMaker
{
public:
    struct Log
    {
        QString path;
        int width = 0, height = 0, fps = 0;
        int frames = 0;
        bool ended = false;
        bool failBegin = false;
        int failAppendAt = -1; // 1-based
        bool failEnd = false;
        // Bottom-left and top-right pixels of each frame, as RGB.
        QVector<QRgb> bottomLeft, topRight;
        QVector<int> rowLengths;
        // Run by end, on the encoder's thread.
        std::function<void()> duringEnd;
    };
    explicit RecordingMaker(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    bool begin(const QString &path, int width, int height, int fps) override
    {
        m_log->path = path;
        m_log->width = width;
        m_log->height = height;
        m_log->fps = fps;
        if (m_log->failBegin)
            return false;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("film") == 4;
    }
    bool append(const unsigned char *rgb, int bytesPerLine) override
    {
        ++m_log->frames;
        m_log->rowLengths.append(bytesPerLine);
        auto pixel = [&](int x, int row) {
            const unsigned char *p = rgb + size_t(row) * size_t(bytesPerLine) + size_t(x) * 3;
            return qRgb(p[0], p[1], p[2]);
        };
        m_log->bottomLeft.append(pixel(0, 0));
        m_log->topRight.append(pixel(m_log->width - 1, m_log->height - 1));
        return m_log->frames != m_log->failAppendAt;
    }
    bool end() override
    {
        if (m_log->duringEnd)
            m_log->duringEnd();
        m_log->ended = true;
        return !m_log->failEnd;
    }

private:
    std::shared_ptr<Log> m_log;
};
