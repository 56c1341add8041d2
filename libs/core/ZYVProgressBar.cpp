/*
 * Forwards the progress interface's calls to the controls library's progress bar, so both ways of
 * driving the window act on one widget; a null description becomes an empty prompt.
 */
#include "ZYVProgressBar.h"

ZYVProgressBar::ZYVProgressBar(QWidget *parent) : ProgressBar(parent, 0, 100) {}

ZYVProgressBar::~ZYVProgressBar() = default;

void ZYVProgressBar::SetVisible(bool visible)
{
    if (visible)
        ShowImmediately();
    else
        hide();
}

void ZYVProgressBar::SetMaximum(int maximum)
{
    SetMaxRange(maximum);
}

void ZYVProgressBar::UpdateValue(int value)
{
    UpdateProgress(value);
}

void ZYVProgressBar::SetDescription(const wchar_t *text)
{
    UpdatePrompt(text ? QString::fromWCharArray(text) : QString());
}
