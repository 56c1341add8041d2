#pragma once
#include <QWidget>

// The plain widget that holds the animation view; the workspace fits the
// view into it whenever it is resized.
class ModelViewerContainer : public QWidget
{
    Q_OBJECT
public:
    explicit ModelViewerContainer(QWidget *parent = nullptr);

signals:
    void sigSizeChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
};
