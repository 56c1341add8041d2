#pragma once

#include <QColor>
#include <QLabel>

// A colour swatch: the colour it shows is its style sheet's background.
class ColorLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ColorLabel(QWidget *parent = nullptr);

    // An invalid colour is ignored; alpha is not shown.
    void setColor(const QColor &colour);
    QColor color() const;
};
