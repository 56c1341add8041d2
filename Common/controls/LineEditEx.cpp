/*
 * A line edit that lays out up to two widgets inside its own frame and keeps the text clear of
 * them through the text margins. Changes to a side widget, the margins or the spacing recompute
 * those margins. Key and focus events are also reported as signals.
 */
#include "LineEditEx.h"

#include <QHBoxLayout>
#include <QKeyEvent>

LineEditEx::LineEditEx(QWidget *parent)
    : QLineEdit(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(m_margins);
    setLayout(m_layout);
}

void LineEditEx::setSideWidget(QWidget *widget, int side)
{
    if (side == 0)
        m_left = widget;
    else
        m_right = widget;
    if (widget)
        widget->setCursor(Qt::ArrowCursor);

    // A widget takes only one layout, so the old one goes first. Deleting it leaves the side
    // widgets alive, and so does replacing one: the previous widget stays a child of the edit.
    delete m_layout;
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(m_margins);
    if (m_left)
        m_layout->addWidget(m_left);
    // The stretch takes the free space and pushes the widgets to the edges.
    m_layout->addStretch();
    if (m_right)
        m_layout->addWidget(m_right);
    updateTextMargins();
}

QWidget *LineEditEx::sideWidget(int side) const
{
    if (side == 0)
        return m_left;
    if (side == 1)
        return m_right;
    return nullptr;
}

void LineEditEx::setMargins(const QMargins &margins)
{
    m_margins = margins;
    m_layout->setContentsMargins(m_margins);
    updateTextMargins();
}

void LineEditEx::setMargins(int left, int top, int right, int bottom)
{
    setMargins(QMargins(left, top, right, bottom));
}

void LineEditEx::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateTextMargins();
}

// Uses the widgets' widths at the time of the call. A left widget 16 wide with margin 4 and
// spacing 4 starts the text at 4 + 16 + 4 = 24.
void LineEditEx::updateTextMargins()
{
    const int l = m_margins.left(), t = m_margins.top();
    const int r = m_margins.right(), b = m_margins.bottom();
    if (m_left && m_right)
        setTextMargins(l + m_left->width() + m_spacing, t, r + m_right->width() + m_spacing, b);
    else if (m_left)
        setTextMargins(l + m_left->width() + m_spacing, t, 0, b);
    else if (m_right)
        setTextMargins(0, t, r + m_right->width() + m_spacing, b);
}

void LineEditEx::keyPressEvent(QKeyEvent *e)
{
    // Sent before the edit handles the key, so listeners still see the old text.
    emit keyPressed(e);
    QLineEdit::keyPressEvent(e);
}

void LineEditEx::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    emit focusIn();
}

void LineEditEx::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    emit focusOut();
}
