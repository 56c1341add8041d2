#pragma once
// Dialog base that the user can move by dragging anywhere on its free
// area (frameless dialogs have no title bar to drag).
#include <QDialog>
#include <QPoint>

class DialogBase : public QDialog
{
    Q_OBJECT
public:
    explicit DialogBase(QWidget *parent = nullptr);

    // Turns dragging on or off (on after construction).
    void setMoveEanable(bool enable);
    bool moveEnabled() const { return m_moveEnabled; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_moveEnabled = true;
    bool m_dragging = false;
    QPoint m_grabOffset;
};
