#include "ProgressBar.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>

ProgressBar::ProgressBar(QWidget *parent, int minimum, int maximum)
    : QProgressBar(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Over its parent window, or over the whole program when it has none.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setRange(minimum, maximum);
    setValue(minimum);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(240, 60);
}

void ProgressBar::ShowImmediately()
{
    if (QWidget *owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
    show();
    raise();
    refresh();
}

void ProgressBar::SetMaxRange(int maximum)
{
    setMaximum(maximum);
    refresh();
}

void ProgressBar::UpdateProgress(int value)
{
    setValue(qBound(minimum(), value, maximum()));
    refresh();
}

void ProgressBar::GotoNextPos()
{
    if (value() < maximum())
        setValue(value() + 1);
    refresh();
}

void ProgressBar::UpdatePrompt(const QString &prompt)
{
    m_prompt = prompt;
    refresh();
}

void ProgressBar::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    if (m_prompt.isEmpty())
        return;
    QPainter painter(this);
    const QRect box = contentsRect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(box.left(), box.top(), box.width(), box.height() / 3),
                     Qt::AlignCenter | Qt::TextSingleLine, m_prompt);
}

void ProgressBar::refresh()
{
    if (!isVisible())
        return;
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
