/*
 * Progress and prompt setters change the state and then call refresh(), which paints at once and
 * runs pending events, so slots and timers may run before such a setter returns. Nothing is
 * refreshed while the window is hidden, so ShowImmediately() comes first. Painting and button
 * placement share the same two rectangles, which keeps prompt, bar and button apart.
 */
#include "ProgressBar.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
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
    // Cleared before refresh(), whose event processing may already deliver a new cancel that must
    // not be lost.
    m_canceled = false;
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
    // QProgressBar ignores a value outside its range; bounding it makes an overshoot show as full
    // instead.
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

void ProgressBar::setCancelButtonText(const QString &text)
{
    if (text.isEmpty()) {
        delete m_cancel;
        m_cancel = nullptr;
        return;
    }
    if (!m_cancel) {
        m_cancel = new QPushButton(this);
        m_cancel->setObjectName(QStringLiteral("cancelButton"));
        // Without focus on the button, key presses stay with the window and Esc reaches
        // keyPressEvent().
        m_cancel->setFocusPolicy(Qt::NoFocus);
        connect(m_cancel, &QPushButton::clicked, this, &ProgressBar::cancel);
    }
    m_cancel->setText(text);
    m_cancel->adjustSize();
    placeCancelButton();
    m_cancel->show();
}

void ProgressBar::cancel()
{
    if (m_canceled)
        return;
    // Set before the signal so that slots already see wasCanceled() as true; further cancels emit
    // nothing until the window is shown anew.
    m_canceled = true;
    emit canceled();
}

void ProgressBar::placeCancelButton()
{
    if (!m_cancel)
        return;
    // Beside the bar, below the prompt's line.
    const QRect box = contentsRect();
    const QSize size = m_cancel->sizeHint();
    const QRect bar = barRect();
    m_cancel->setGeometry(box.right() - size.width() - 4, bar.top(), size.width(),
                          qMin(size.height(), bar.height()));
}

void ProgressBar::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    placeCancelButton();
}

void ProgressBar::keyPressEvent(QKeyEvent *event)
{
    if (m_cancel && event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QProgressBar::keyPressEvent(event);
}

QRect ProgressBar::promptRect() const
{
    const QRect box = contentsRect();
    return QRect(box.left() + 6, box.top() + 4, box.width() - 12, fontMetrics().height());
}

QRect ProgressBar::barRect() const
{
    // The bar takes what the prompt's line leaves, below it, and leaves
    // the cancel button its corner.
    const QRect box = contentsRect();
    // QRect::bottom() is the last row inside, hence the + 1. In a box 60 high from row 0 with a 16
    // pixel font, the prompt covers rows 4 to 19 and the bar starts at 24 with height 32.
    const int top = promptRect().bottom() + 1 + 4;
    const int room = m_cancel ? m_cancel->sizeHint().width() + 8 : 0;
    return QRect(box.left(), top, qMax(8, box.width() - room), qMax(8, box.bottom() + 1 - 4 - top));
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // The style option starts with the whole widget as its rectangle, which would draw the bar
    // under the prompt and the button.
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
    // Unlike update(), this paints before returning, so the change shows even if the caller goes
    // straight back to work.
    repaint();
    // The window is modal: the only input it lets through is its own.
    QCoreApplication::processEvents(m_cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
