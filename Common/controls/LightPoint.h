#pragma once

#include <QColor>
#include <QToolButton>

// Round glowing status light; the alpha offset lets the owner pulse it.
class LightPoint : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)
public:
    explicit LightPoint(QWidget *parent = nullptr);

    QColor bgColor() const { return m_bgColor; }
    void setAlphaOffset(int offset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setBgColor(const QColor &bgColor);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_bgColor{255, 255, 255, 255};
    int m_alphaOffset = 0;
};
