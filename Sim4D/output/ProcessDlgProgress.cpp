/*
 * Passes a recording's progress calls on to an ExportVideoProcessDlg and reads the pause, stop and
 * cancel states back from it. No state is copied here; the dialog holds it all.
 */
#include "ProcessDlgProgress.h"

#include <ExportVideoProcessDlg.h>

#include <QEventLoop>
#include <QTimer>

ProcessDlgProgress::ProcessDlgProgress() : m_dialog(std::make_unique<ExportVideoProcessDlg>())
{
    // Modal, so other windows take no input while the recording loop runs events.
    m_dialog->setModal(true);
}

ProcessDlgProgress::~ProcessDlgProgress() = default;

void ProcessDlgProgress::setRange(int maximum)
{
    m_dialog->setMaximum(maximum);
}

void ProcessDlgProgress::show()
{
    m_dialog->show();
}

void ProcessDlgProgress::hide()
{
    m_dialog->hide();
}

void ProcessDlgProgress::step()
{
    m_dialog->step();
}

void ProcessDlgProgress::waitWhilePaused()
{
    // Events until the next test, without spinning.
    QEventLoop wait;
    // The local loop keeps handling events, so a click can change the pause state; it ends after
    // about 50 ms and the caller tests again.
    QTimer::singleShot(50, &wait, &QEventLoop::quit);
    wait.exec();
}

bool ProcessDlgProgress::isPaused() const
{
    return m_dialog->isPaused();
}

bool ProcessDlgProgress::isStopped() const
{
    return m_dialog->isStopped();
}

bool ProcessDlgProgress::isCancelled() const
{
    return m_dialog->isCancelled();
}
