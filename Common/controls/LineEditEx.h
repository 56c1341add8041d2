#pragma once

#include <QLineEdit>
#include <QMargins>

class QHBoxLayout;

// Line edit with optional widgets at its left and right edge; reports focus
// changes and key presses.
class LineEditEx : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditEx(QWidget *parent = nullptr);

    // side 0: left, any other value: right.
    void setSideWidget(QWidget *widget, int side);
    QWidget *sideWidget(int side) const;
    void setMargins(const QMargins &margins);
    void setMargins(int left, int top, int right, int bottom);
    // Margins of the inner layout that holds the side widgets.
    void setSideMargins(int left, int top, int right, int bottom) { setMargins(left, top, right, bottom); }
    void setSpacing(int spacing);

signals:
    void focusIn();
    void focusOut();
    void keyPressed(QKeyEvent *e);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void updateTextMargins();

    QHBoxLayout *m_layout = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    QMargins m_margins{4, 1, 4, 1};
    int m_spacing = 4;
};
