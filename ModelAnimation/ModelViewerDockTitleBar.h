#pragma once
// Title bar of the model-view dock: the viewport ratio choice beside the
// title, no buttons, and presses that neither drag nor maximise the dock.
#include <XDockTitleBar.h>

class QComboBox;

class ModelViewerDockTitleBar : public XDockTitleBar
{
    Q_OBJECT
public:
    explicit ModelViewerDockTitleBar(QWidget *parent = nullptr);
    QComboBox *ratioBox() const { return m_ratio; }

signals:
    void sigRatioChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QComboBox *m_ratio = nullptr;
};
