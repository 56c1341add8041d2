#pragma once
// The engine's use of the shared progress window: a prompt, a range shown
// at once, steps, and closing. Without a window (headless runs) only the
// observer, if any, hears of it.
#include <QElapsedTimer>
#include <QString>

#include <functional>

struct IProgressCtrl;

class EngineProgress
{
public:
    // The window every engine progress drives: the program sets its shared
    // progress window at start-up and clears it before the window goes.
    static void setWindow(IProgressCtrl *window);

    // Told every change: prompt, value, maximum; value -1 when closed.
    using Observer = std::function<void(const QString &prompt, int value, int maximum)>;
    static void setObserver(Observer observer);

    // Inactive (does nothing) when show is false.
    explicit EngineProgress(bool show = true);
    ~EngineProgress();
    EngineProgress(const EngineProgress &) = delete;
    EngineProgress &operator=(const EngineProgress &) = delete;

    void start(const QString &prompt, int maximum);
    // Steps are shown at most every few milliseconds, so that many short
    // steps cost no repaints.
    void step();
    void setValue(int value);
    // Shows the current value again when the last showing is a while ago:
    // long work without steps of its own keeps the window alive.
    void pulse();
    void close();

private:
    void tell();
    void show();

    bool m_active;
    bool m_open = false;
    QString m_prompt;
    int m_value = 0;
    int m_maximum = 0;
    QElapsedTimer m_shown;
};
