/*
 * Styles the tool bars and their buttons and draws a soft tint behind a button that is hovered or
 * highlighted. The enter and leave events and setHighlighted set flags and ask for a repaint;
 * paintEvent tests both flags, so a highlighted button keeps its tint after the pointer has left.
 */
#include "ToolBar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

ToolBar::ToolBar(QWidget *parent)
    : QToolBar(parent)
{
    setStyleSheet(QStringLiteral(
        "QToolBar{background-color:#ECF4FB;border: 1px;border-bottom-color:#c7c7c7;}"));
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setIconSize(QSize(32, 32));
    setBaseSize(42, 21);
    setMovable(false);
}

ToolBar::ToolBar(const QString &title)
    : QToolBar(nullptr)
{
    setStyleSheet(QStringLiteral(
        "QToolBar{background-color:#e7e7e7;border: 3px;border-bottom-color:#c7c7c7;}"));
    setAutoFillBackground(true);
    setWindowTitle(title);
    setContextMenuPolicy(Qt::NoContextMenu);
}

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    QFont f = font();
    f.setWeight(75);
    setFont(f);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void ToolButton::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

// Clicks on the press, not the release. The base handler is not called, so the button does not go
// down and the release sends no second clicked.
void ToolButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked(false);
}

void ToolButton::enterEvent(QEvent *e)
{
    m_hover = true;
    QToolButton::enterEvent(e);
    update();
}

void ToolButton::leaveEvent(QEvent *e)
{
    m_hover = false;
    QToolButton::leaveEvent(e);
    update();
}

void ToolButton::paintEvent(QPaintEvent *e)
{
    if (m_hover || m_highlighted) {
        // The painter must end with this block, since the base paintEvent opens its own on the
        // same widget; the tint comes first so that icon and text lie over it.
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
        gradient.setColorAt(0, QColor(230, 230, 230, 0));
        gradient.setColorAt(0.5, QColor(230, 230, 230, 100));
        gradient.setColorAt(1, QColor(230, 230, 230, 150));
        painter.setPen(Qt::NoPen);
        painter.fillRect(rect(), gradient);
    }
    QToolButton::paintEvent(e);
}

void setToolButtonPixmap(QToolButton *button, const QString &path)
{
    const QPixmap pixmap(path);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
    // A 32 by 32 picture gives a button of 57 by 57.
    button->setFixedSize(pixmap.width() + 25, pixmap.height() + 25);
    button->setAutoRaise(true);
}
