/*
 * Borrows the shared progress window for one task and forwards each step to it, doing nothing when
 * there is none.
 */
#include "ProgressScope.h"

#include <Global.h>
#include <ZYVProgressBar.h>

ProgressScope::ProgressScope(const QString &prompt, int steps) : m_bar(Global::s_pProgressBar)
{
    if (!m_bar)
        return;
    // Read before the window is shown: a nested scope finds it visible, so its destructor leaves
    // the window up for the outer scope.
    m_wasVisible = m_bar->isVisible();
    m_bar->UpdatePrompt(prompt);
    m_bar->SetMaxRange(steps);
    m_bar->UpdateProgress(0);
    m_bar->ShowImmediately();
}

ProgressScope::~ProgressScope()
{
    if (m_bar && !m_wasVisible)
        m_bar->hide();
}

void ProgressScope::advance()
{
    if (m_bar)
        m_bar->GotoNextPos();
}

void ProgressScope::setMaximum(int maximum)
{
    if (m_bar)
        m_bar->SetMaxRange(maximum);
}

void ProgressScope::setPrompt(const QString &prompt)
{
    if (m_bar)
        m_bar->UpdatePrompt(prompt);
}

bool ProgressScope::cancelled() const
{
    return m_bar && m_bar->wasCanceled();
}
