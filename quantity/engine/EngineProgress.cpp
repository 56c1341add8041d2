/*
 * Passes progress to one shared window and an optional observer. Steps and pulses have an effect
 * only between start() and close(), and the destructor closes what is still open. Each step is
 * recorded at once but shown only when enough time has passed since the last showing or the
 * maximum is reached.
 */
#include "EngineProgress.h"

#include <IProgressCtrl.h>

#include <string>

namespace {
constexpr qint64 kShowEveryNs = 10 * 1000 * 1000;

EngineProgress::Observer &observer()
{
    static EngineProgress::Observer o;
    return o;
}

IProgressCtrl *&sharedWindow()
{
    static IProgressCtrl *w = nullptr;
    return w;
}
} // namespace

void EngineProgress::setObserver(Observer o)
{
    observer() = std::move(o);
}

void EngineProgress::setWindow(IProgressCtrl *w)
{
    sharedWindow() = w;
}

EngineProgress::EngineProgress(bool show) : m_active(show) {}

EngineProgress::~EngineProgress()
{
    close();
}

void EngineProgress::start(const QString &prompt, int maximum)
{
    if (!m_active)
        return;
    m_prompt = prompt;
    m_maximum = maximum;
    m_value = 0;
    m_open = true;
    if (IProgressCtrl *w = sharedWindow()) {
        w->SetDescription(prompt.toStdWString().c_str());
        w->SetMaximum(maximum);
        w->UpdateValue(0);
        w->SetVisible(true);
    }
    tell();
    m_shown.start();
}

void EngineProgress::step()
{
    setValue(m_value + 1);
}

void EngineProgress::setValue(int value)
{
    if (!m_open)
        return;
    m_value = qMin(value, m_maximum);
    // The maximum skips the time test: with a maximum of 101, 50 set 1 ms after a showing is only
    // stored, while 101 is shown.
    if (m_value < m_maximum && m_shown.isValid() && m_shown.nsecsElapsed() < kShowEveryNs)
        return;
    show();
}

void EngineProgress::pulse()
{
    if (m_open && (!m_shown.isValid() || m_shown.nsecsElapsed() >= kShowEveryNs))
        show();
}

void EngineProgress::show()
{
    if (IProgressCtrl *w = sharedWindow())
        w->UpdateValue(m_value);
    tell();
    m_shown.start();
}

void EngineProgress::close()
{
    if (!m_open)
        return;
    // With this cleared, the destructor's close() after an explicit one does nothing, and the
    // observer hears -1 once.
    m_open = false;
    if (IProgressCtrl *w = sharedWindow())
        w->SetVisible(false);
    m_value = -1;
    tell();
}

void EngineProgress::tell()
{
    if (observer())
        observer()(m_prompt, m_value, m_maximum);
}
