#pragma once
// The program's progress window, shown, with the largest gap between its
// paints (or between the start/stop and the nearest paint) while measuring.
// The window is asked to repaint every 50 ms, so a gap is a time the event
// loop did not run, not one with nothing new to show.
#include <Global.h>
#include <ZYVProgressBar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

class PaintGaps : public QObject
{
public:
    PaintGaps()
    {
        Global::s_pProgressBar = std::make_shared<ZYVProgressBar>();
        Global::s_pProgressBar->show();
        Global::s_pProgressBar->installEventFilter(this);
        m_poke.setInterval(50);
        QObject::connect(&m_poke, &QTimer::timeout, [] {
            if (Global::s_pProgressBar)
                Global::s_pProgressBar->update();
        });
        QApplication::processEvents();
    }
    ~PaintGaps() override
    {
        Global::s_pProgressBar->removeEventFilter(this);
        Global::s_pProgressBar.reset();
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_largest = 0;
        m_paints = 0;
        m_poke.start();
    }
    // Ends the measurement; the largest gap in milliseconds.
    double stop()
    {
        m_poke.stop();
        note();
        return m_largest / 1e6;
    }
    int paints() const { return m_paints; }
    std::shared_ptr<ZYVProgressBar> bar() const { return Global::s_pProgressBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_clock.isValid()) {
            note();
            ++m_paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_largest = std::max(m_largest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_poke;
    qint64 m_last = 0;
    qint64 m_largest = 0;
    int m_paints = 0;
};
