/*
 * Covers the virtual desktop with a frameless, partly transparent window in one plain colour.
 * Geometry, colour and opacity are all set in the constructor; without a primary screen the
 * default size and position remain.
 */
#include "ModalWidget.h"

#include <QGuiApplication>
#include <QScreen>

ModalWidget::ModalWidget(QWidget *parent) : DialogBase(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The whole virtual desktop over all screens, taken once.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        setFixedSize(desktop.size());
        move(desktop.topLeft());
    }
    setBackgroundColor(30, 30, 10);
    setWindowOpacity(0.8);
    setMoveEanable(false);
}

ModalWidget::~ModalWidget() = default;

void ModalWidget::setBackgroundColor(int red, int green, int blue)
{
    setStyleSheet(QStringLiteral("QWidget{background-color:rgb(%1,%2,%3);}").arg(red).arg(green).arg(blue));
}
