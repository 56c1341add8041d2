/*
 * Lays out title, icon and buttons in one row and turns clicks and mouse events into signals; it
 * floats or closes nothing itself.
 */
#include "XDockTitleBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

XDockTitleBar::XDockTitleBar(QWidget *parent) : QFrame(parent)
{
    setObjectName("XDockTitleBar");
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 1, 2, 1);
    m_layout->setSpacing(2);
    // 0: left gap, 1: icon place, 2: title; extras go in from 3 on.
    m_layout->addSpacing(2);
    auto *icon = new QLabel(this);
    icon->setObjectName("titleIcon");
    // Hidden but still in the layout, so the title keeps index 2.
    icon->hide();
    m_layout->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setObjectName("titleLabel");
    m_layout->addWidget(m_title);
    // Takes up the spare width, which holds the buttons at the right edge.
    m_layout->addStretch(1);

    auto makeButton = [this](const char *name, QStyle::StandardPixmap pixmap) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(pixmap));
        button->setIconSize(QSize(12, 12));
        m_layout->addWidget(button);
        return button;
    };
    m_float = makeButton("floatButton", QStyle::SP_TitleBarNormalButton);
    m_close = makeButton("closeButton", QStyle::SP_TitleBarCloseButton);
    connect(m_float, &QToolButton::clicked, this, &XDockTitleBar::floatRequested);
    connect(m_close, &QToolButton::clicked, this, &XDockTitleBar::closeRequested);
}

QString XDockTitleBar::title() const
{
    return m_title->text();
}

void XDockTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void XDockTitleBar::setButtonsVisible(bool visible)
{
    // The double-click handler reads this flag, since QWidget::isVisible would also be false
    // whenever an ancestor is hidden.
    m_buttonsVisible = visible;
    m_float->setVisible(visible);
    m_close->setVisible(visible);
}

void XDockTitleBar::mousePressEvent(QMouseEvent *event)
{
    emit clicked(this);
    QFrame::mousePressEvent(event);
}

void XDockTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // With the buttons hidden a double click must not float the dock either. Qt has sent the first
    // press separately, so `clicked` has already gone out.
    if (m_buttonsVisible)
        emit floatRequested();
    QFrame::mouseDoubleClickEvent(event);
}
