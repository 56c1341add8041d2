/*
 * Declares a picture button whose mouse handlers drive one state value, which also picks the frame
 * to paint. Until setPixmapFile is called the frame size is 0 and there is no picture.
 */
#pragma once

#include <QPixmap>
#include <QPushButton>

// Push button painted from one picture holding four state frames side by
// side: normal, hover, pressed, disabled.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    // The values double as frame positions in the picture, so their order must match it.
    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit PushButton(QWidget *parent = nullptr);

    void setPixmapFile(const QString &path);
    void setButtonEnabled(bool enabled);
    void updateHoverState();
    int state() const { return m_state; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    int m_state = Normal;
    QPixmap m_picture;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
    QPoint m_pressPoint;
    QPoint m_releasePoint;
    // Geometry at the press; the release is judged against it.
    QRect m_pressGeometry;
};
