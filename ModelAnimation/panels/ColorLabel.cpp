#include "ColorLabel.h"

#include <QPalette>

ColorLabel::ColorLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ColorLabel::setColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    setStyleSheet(QStringLiteral("background-color: %1").arg(colour.name(QColor::HexRgb)));
}

QColor ColorLabel::color() const
{
    // The style sheet's background reaches the palette when polished.
    const_cast<ColorLabel *>(this)->ensurePolished();
    return palette().color(QPalette::Button);
}
