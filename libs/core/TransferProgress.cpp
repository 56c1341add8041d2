/*
 * Lends the visible progress window to one transfer by hooking the call's stop flag and progress
 * callback, then restores range, value and button in the destructor. The hooks point to this
 * object's flag and its bar, so the transfer must be over before the object goes.
 */
#include "TransferProgress.h"

#include "Global.h"
#include "HttpRequest.h"
#include "ZYVProgressBar.h"

#include <QThread>

namespace {
const int kSteps = 1000;
}

TransferProgress::TransferProgress(HttpCall &call) : m_bar(Global::s_pProgressBar)
{
    if (!m_bar || m_bar->thread() != QThread::currentThread() || !m_bar->isVisible()) {
        m_bar.reset();
        return;
    }
    m_maximum = m_bar->maximum();
    m_value = m_bar->value();
    if (!m_bar->isCancelable()) {
        m_bar->setCancelButtonText(QStringLiteral("取消"));
        m_addedButton = true;
    } else if (m_bar->wasCanceled()) {
        // The user cancelled the work this transfer is part of.
        m_stop = true;
    }
    std::atomic<bool> *stop = &m_stop;
    m_cancel = QObject::connect(m_bar.get(), &ProgressBar::canceled, [stop] { *stop = true; });
    call.stop = &m_stop;
    ZYVProgressBar *bar = m_bar.get();
    call.progress = [bar, shown = -1](qint64 done, qint64 total) mutable {
        if (total <= 0)
            return;
        // Scales bytes to 0..1000: 1 MB of 3 MB gives step 333. Only a changed step reaches the
        // bar.
        const int step = int(qBound<qint64>(0, done * kSteps / total, kSteps));
        if (step == shown)
            return;
        // shown starts at -1, so the range is switched on the first report with a known size, not
        // before.
        if (shown < 0)
            bar->SetMaxRange(kSteps);
        shown = step;
        bar->UpdateProgress(step);
    };
}

TransferProgress::~TransferProgress()
{
    if (!m_bar)
        return;
    QObject::disconnect(m_cancel);
    if (m_addedButton)
        m_bar->setCancelButtonText(QString());
    m_bar->SetMaxRange(m_maximum);
    m_bar->UpdateProgress(m_value);
}
