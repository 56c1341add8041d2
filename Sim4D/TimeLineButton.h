#pragma once
#include <QBrush>
#include <QPen>
#include <QPushButton>

class TimeLineGrid;

// Scroll button at either end of the time line; held down it scrolls the
// grid through the grid's auto-repeat.
class TimeLineButton : public QPushButton
{
    Q_OBJECT
public:
    enum Direction { Left = 1, Right = 2 };

    TimeLineButton(Direction direction, TimeLineGrid *grid, QWidget *parent = nullptr);

    Direction direction() const { return m_direction; }
    bool underPointer() const { return m_under; }
    // Colour indexes 9 to 14 of the time line's table.
    void setColors(const QColor *six);
    void colors(QColor *six) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Direction m_direction;
    TimeLineGrid *m_grid;
    int m_width = 20;
    QBrush m_face{QColor(240, 240, 240)};
    QBrush m_faceHover{QColor(50, 50, 150)};
    QPen m_text{QColor(0, 0, 0)};
    QPen m_textHover{QColor(255, 255, 255)};
    QPen m_frame{QColor(0, 0, 0)};
    QPen m_frameHover{QColor(255, 255, 255)};
    bool m_under = false;
};
