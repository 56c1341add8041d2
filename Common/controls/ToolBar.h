#pragma once

#include <QToolBar>
#include <QToolButton>

// Styled tool bar of the pages.
class ToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);
    explicit ToolBar(const QString &title);
};

// Bold tool button with a soft highlight under hover.
class ToolButton : public QToolButton
{
public:
    explicit ToolButton(QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHovering() const { return m_hover; }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_hover = false;
    bool m_highlighted = false;
};

void setToolButtonPixmap(QToolButton *button, const QString &path);
