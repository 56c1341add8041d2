#pragma once

#include <QMenu>

// Menu that reports a click on an entry instead of triggering and closing.
class CustomMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CustomMenu(QWidget *parent = nullptr);
    ~CustomMenu() override;

signals:
    void sigMouseRelease(QAction *action);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};
