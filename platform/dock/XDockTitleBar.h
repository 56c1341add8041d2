#pragma once
// The title bar above a dock item's content: title, then room for extra
// widgets (position 3 of its horizontal layout is just right of the title),
// a stretch and the float and close buttons. Derived bars may override the
// mouse handlers; a press says `clicked` with the bar.
#include "IDockTitleBar.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

class XDockTitleBar : public QFrame, public IDockTitleBar
{
    Q_OBJECT
public:
    explicit XDockTitleBar(QWidget *parent = nullptr);

    QString title() const override;
    void setTitle(const QString &title) override;
    void setButtonsVisible(bool visible) override;
    bool buttonsVisible() const { return m_buttonsVisible; }

    QHBoxLayout *horizontalLayout() const { return m_layout; }
    QToolButton *floatButton() const { return m_float; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void clicked(QWidget *titleBar);
    void floatRequested();
    void closeRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_float = nullptr;
    QToolButton *m_close = nullptr;
    bool m_buttonsVisible = true;
};
