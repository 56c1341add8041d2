#include "ProgressBar.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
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

QRect ProgressBar::promptRect() const
{
    const QRect box = contentsRect();
    return QRect(box.left() + 6, box.top() + 4, box.width() - 12, fontMetrics().height());
}

QRect ProgressBar::barRect() const
{
    // The bar takes what the prompt's line leaves, below it.
    const QRect box = contentsRect();
    const int top = promptRect().bottom() + 1 + 4;
    return QRect(box.left(), top, box.width(), qMax(8, box.bottom() + 1 - 4 - top));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.rect = barRect();
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    if (m_prompt.isEmpty())
        return;
    const QRect line = promptRect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_prompt, Qt::ElideRight, line.width()));
}

void ProgressBar::refresh()
{
    if (!isVisible())
        return;
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
