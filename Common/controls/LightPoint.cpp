/*
 * Paints a round glow that fades from the centre to a transparent rim, with the button's icon and
 * text on top. A new colour or alpha offset only schedules a repaint; paintEvent() derives the
 * gradient from both each time.
 */
#include "LightPoint.h"

#include <QPainter>
#include <QRadialGradient>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

LightPoint::LightPoint(QWidget *parent)
    : QToolButton(parent)
{
}

void LightPoint::setAlphaOffset(int offset)
{
    m_alphaOffset = offset;
    update();
}

QSize LightPoint::sizeHint() const
{
    return QSize(100, 100);
}

QSize LightPoint::minimumSizeHint() const
{
    return QSize(5, 5);
}

void LightPoint::setBgColor(const QColor &bgColor)
{
    if (m_bgColor == bgColor)
        return;
    m_bgColor = bgColor;
    update();
}

void LightPoint::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    {
        painter.save();
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.translate(width() / 2, height() / 2);
        // Radius of the largest circle that fits: 100 x 60 gives 30.
        const int a = std::min(width(), height()) / 2;
        // Replaces the colour's own alpha, clamped because an offset can push it out of range:
        // offset 100 makes the centre 300, drawn as 255, and offset -100 makes the third stop -20,
        // drawn as 0.
        auto stop = [this](int alpha) {
            QColor c = m_bgColor;
            c.setAlpha(std::clamp(alpha, 0, 255));
            return c;
        };
        const int o = m_alphaOffset;
        QRadialGradient gradient(0, 0, a);
        gradient.setColorAt(0, stop(200 + o));
        gradient.setColorAt(0.25, stop(std::max(0, 120 + o)));
        gradient.setColorAt(0.5, stop(std::max(0, 80 + o)));
        gradient.setColorAt(0.75, stop(std::max(0, 40 + o)));
        // The rim ignores the offset, so the glow has no hard edge at any brightness.
        gradient.setColorAt(1, stop(0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(-a, -a, 2 * a, 2 * a);
        // Undoes the shift to the centre, without which the label below would be drawn off its
        // place.
        painter.restore();
    }
    // Icon and text over the glow, without the button's panel.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_ToolButtonLabel, option);
}
